// Sending a query's inserted or edited row to its table.

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"

namespace db {

namespace {

QString quoted(QString identifier)
{
    return QLatin1Char('`') + identifier.replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

// The table that a query writes: the table of its first selected column.
// Columns of other tables in a join are never written.
struct Target {
    QString database;
    QString table;
    std::vector<std::size_t> columns; // the result's columns that belong to it

    QString qualifiedName() const { return quoted(database) + QLatin1Char('.') + quoted(table); }
};

Target targetOf(const QString& queryName, const std::vector<Column>& columns)
{
    if (columns.empty() || columns.front().table.isEmpty())
        throw Error(queryName + QStringLiteral(": the first column does not come from a table"));
    Target target{columns.front().database, columns.front().table, {}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        if (column.table == target.table && column.database == target.database && !column.orgName.isEmpty())
            target.columns.push_back(i);
    }
    return target;
}

std::optional<std::size_t> columnNamed(const Target& target, const std::vector<Column>& columns, const QString& name)
{
    for (std::size_t i : target.columns) {
        if (columns[i].orgName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

// Which of the result's columns find the edited row again: the auto-increment
// column, else the primary key, else a unique index over NOT NULL columns.
// A table with none of them is matched on every column that compares
// reliably, long texts included; rows equal in all of those are
// interchangeable, so the update is limited to one of them.
struct RowFinder {
    std::vector<std::size_t> columns;
    bool byAllValues = false;
};

RowFinder rowFinder(const QString& queryName, const Target& target, const std::vector<Column>& columns,
                    const TableKeys& keys)
{
    std::vector<QStringList> candidates{keys.autoIncrement, keys.primaryKey};
    candidates.insert(candidates.end(), keys.uniqueKeys.begin(), keys.uniqueKeys.end());
    bool tableHasKey = false;
    QString missing;
    for (const QStringList& key : candidates) {
        if (key.isEmpty())
            continue;
        tableHasKey = true;
        RowFinder finder;
        for (const QString& name : key) {
            if (const auto index = columnNamed(target, columns, name)) {
                finder.columns.push_back(*index);
            } else {
                if (missing.isEmpty())
                    missing = name;
                finder.columns.clear();
                break;
            }
        }
        if (!finder.columns.empty())
            return finder;
    }

    const QStringList& wanted = tableHasKey ? QStringList{missing} : keys.comparable;
    RowFinder finder{{}, !tableHasKey};
    for (const QString& name : wanted) {
        const auto index = columnNamed(target, columns, name);
        if (!index) {
            throw Error(QStringLiteral("%1: cannot find the row to update in %2: the query does not select %3")
                            .arg(queryName, target.table, name));
        }
        finder.columns.push_back(*index);
    }
    if (finder.columns.empty())
        throw Error(QStringLiteral("%1: cannot find the row to update in %2").arg(queryName, target.table));
    return finder;
}

} // namespace

void Query::postInsert()
{
    const Target target = targetOf(name_, columns());
    QStringList names;
    QStringList placeholders;
    std::vector<Cell> values;
    for (std::size_t i : target.columns) {
        if (!buffer_[i])
            continue; // left to the table's default
        names << quoted(columns()[i].orgName);
        placeholders << QStringLiteral("?");
        values.push_back(buffer_[i]);
    }
    const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(target.qualifiedName(), names.join(QStringLiteral(", ")),
                                       placeholders.join(QStringLiteral(", ")));
    const Connection::Outcome outcome = connection().executeBound(statement, values);

    for (std::size_t i : target.columns) {
        if (columns()[i].autoIncrement && !buffer_[i] && outcome.insertId != 0)
            buffer_[i] = QByteArray::number(static_cast<qulonglong>(outcome.insertId));
    }
    current_ = result_.rowCount() + appended_;
    written_[current_] = std::move(buffer_);
    ++appended_;
    buffer_.clear();
    eof_ = false;
    state_ = State::Browse;
    notify(Change::RowWritten);
}

void Query::postEdit()
{
    const Target target = targetOf(name_, columns());
    const Row original = rowCopy(current_);
    QStringList assignments;
    std::vector<Cell> values;
    for (std::size_t i : target.columns) {
        if (buffer_[i] == original[i])
            continue;
        assignments << quoted(columns()[i].orgName) + QStringLiteral(" = ?");
        values.push_back(buffer_[i]);
    }
    if (assignments.isEmpty()) {
        cancel();
        return;
    }

    Connection& db = connection();
    const RowFinder finder = rowFinder(name_, target, columns(), db.tableKeys(target.database, target.table));
    QStringList conditions;
    for (std::size_t i : finder.columns) {
        conditions << quoted(columns()[i].orgName) + (finder.byAllValues ? QStringLiteral(" <=> ?") : QStringLiteral(" = ?"));
        values.push_back(original[i]);
    }
    QString statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(target.qualifiedName(), assignments.join(QStringLiteral(", ")),
                                 conditions.join(QStringLiteral(" AND ")));
    if (finder.byAllValues)
        statement += QStringLiteral(" LIMIT 1");

    const Connection::Outcome outcome = db.executeBound(statement, values);
    if (outcome.rowsMatched != 1)
        throw Error(QStringLiteral("Update failed. Found %1 records").arg(outcome.rowsMatched), 0, {}, statement);
    written_[current_] = std::move(buffer_);
    buffer_.clear();
    state_ = State::Browse;
    notify(Change::RowWritten);
}

} // namespace db
