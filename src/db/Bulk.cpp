// Writing many rows through a query with one statement.

#include "db/Connection.h"
#include "db/Conversion.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Target.h"

namespace db {

using namespace detail;

// Builds one multi-row INSERT from the rows and runs it with bound values. A cell without a value
// counts as not set, so it can't be used to write an explicit NULL. Rows {1, none} and {2, x} give
// VALUES (?, DEFAULT), (?, ?) with 1, 2, x bound: the values must be pushed in the order their
// marks appear.
void Query::appendRows(const std::vector<Row>& rows)
{
    requireActive();
    if (rows.empty())
        return;
    const Target target = targetOf(name_, columns());
    // The columns some row sets; in the others they take their default.
    std::vector<std::size_t> named;
    for (std::size_t i : target.columns) {
        for (const Row& row : rows) {
            if (row[i]) {
                named.push_back(i);
                break;
            }
        }
    }
    QStringList names;
    for (std::size_t i : named)
        names << quoted(columns()[i].orgName);

    std::vector<Cell> values;
    QStringList tuples;
    for (const Row& row : rows) {
        QStringList marks;
        for (std::size_t i : named) {
            if (row[i]) {
                marks << QStringLiteral("?");
                values.push_back(row[i]);
            } else {
                marks << QStringLiteral("DEFAULT");
            }
        }
        tuples << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                  .arg(target.qualifiedName(), names.join(QStringLiteral(", ")),
                                       tuples.join(QStringLiteral(", ")));
    connection().executeBound(statement, values);
}

// Writes one value into a column of many records, with a single UPDATE when one key column finds
// the rows. Record numbers count from 1, hence the recNo - 1 below. A record listed twice would be
// matched once but counted twice in the check after the statement.
void Query::setInRows(const std::vector<std::size_t>& recNos, const QString& column, const QString& text)
{
    if (recNos.empty())
        return;
    const Field field = fieldByName(column);
    const Target target = targetOf(name_, columns());
    Connection& db = connection();
    const RowFinder finder = rowFinder(name_, target, columns(), db.schema().tableKeys(target.database, target.table));
    if (finder.columns.size() != 1 || finder.byAllValues) {
        // No single key column to list: one row at a time.
        for (std::size_t recNo : recNos) {
            setRecNo(recNo);
            edit();
            fieldByName(column).setAsString(text);
            post();
        }
        return;
    }

    const std::size_t index = field.index_;
    // Converted before anything is sent, so text that doesn't fit the column raises with no row
    // written.
    const Cell value = conversion::fromText(columns()[index].kind, text);
    const std::size_t key = finder.columns.front();
    // The new value goes first because the SET placeholder precedes those of the IN list.
    std::vector<Cell> values{value};
    QStringList placeholders;
    for (std::size_t recNo : recNos) {
        placeholders << QStringLiteral("?");
        const auto keyValue = cell(recNo - 1, key);
        values.push_back(keyValue ? Cell(keyValue->toByteArray()) : Cell());
    }
    const QString statement = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 IN (%4)")
                                  .arg(target.qualifiedName(), quoted(columns()[index].orgName),
                                       quoted(columns()[key].orgName), placeholders.join(QStringLiteral(", ")));
    const Connection::Outcome outcome = db.executeBound(statement, values);
    // The session counts rows matched, not changed, so records already holding the value still
    // count.
    requireMatched(recNos.size(), outcome.rowsMatched, statement);
    // Only once the server has taken the update do the local copies get the new value.
    for (std::size_t recNo : recNos) {
        Row row = rowCopy(recNo - 1);
        row[index] = value;
        written_[physicalRow(recNo - 1)] = std::move(row);
    }
    notify(Change::Reset);
}

} // namespace db
