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

// The WHERE clause that finds the current row again, with its values.
struct Locator {
    QString condition;
    std::vector<Cell> values;
    bool limitToOne = false;
};

Locator locate(const QString& queryName, const Target& target, const std::vector<Column>& columns,
               const Row& original, Connection& connection)
{
    const RowFinder finder
        = rowFinder(queryName, target, columns, connection.tableKeys(target.database, target.table));
    Locator locator;
    QStringList conditions;
    for (std::size_t i : finder.columns) {
        conditions << quoted(columns[i].orgName) + (finder.byAllValues ? QStringLiteral(" <=> ?") : QStringLiteral(" = ?"));
        locator.values.push_back(original[i]);
    }
    locator.condition = conditions.join(QStringLiteral(" AND "));
    locator.limitToOne = finder.byAllValues;
    return locator;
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
    const std::size_t physical = result_.rowCount() + appended_;
    if (!visible_.empty())
        visible_.push_back(physical);
    written_[physical] = std::move(buffer_);
    ++appended_;
    current_ = recordCount() - 1;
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
    const Locator locator = locate(name_, target, columns(), original, db);
    values.insert(values.end(), locator.values.begin(), locator.values.end());
    QString statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(target.qualifiedName(), assignments.join(QStringLiteral(", ")), locator.condition);
    if (locator.limitToOne)
        statement += QStringLiteral(" LIMIT 1");

    const Connection::Outcome outcome = db.executeBound(statement, values);
    if (outcome.rowsMatched != 1)
        throw Error(QStringLiteral("Update failed. Found %1 records").arg(outcome.rowsMatched), 0, {}, statement);
    written_[physicalRow(current_)] = std::move(buffer_);
    buffer_.clear();
    state_ = State::Browse;
    notify(Change::RowWritten);
}

void Query::remove()
{
    if (!active())
        throw Error(name_ + QStringLiteral(": Cannot perform this operation on a closed dataset"));
    if (state_ == State::Insert || state_ == State::Edit)
        cancel();
    if (recordCount() == 0)
        throw Error(name_ + QStringLiteral(": Cannot perform this operation on an empty dataset"));

    const Target target = targetOf(name_, columns());
    Connection& db = connection();
    const Locator locator = locate(name_, target, columns(), rowCopy(current_), db);
    QString statement = QStringLiteral("DELETE FROM %1 WHERE %2").arg(target.qualifiedName(), locator.condition);
    if (locator.limitToOne)
        statement += QStringLiteral(" LIMIT 1");
    const Connection::Outcome outcome = db.executeBound(statement, locator.values);
    if (outcome.rowsMatched != 1)
        throw Error(QStringLiteral("Delete failed. Found %1 records").arg(outcome.rowsMatched), 0, {}, statement);

    if (visible_.empty()) {
        visible_.resize(recordCount());
        for (std::size_t row = 0; row < visible_.size(); ++row)
            visible_[row] = row;
    }
    visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(current_));
    if (current_ >= visible_.size() && current_ > 0)
        --current_;
    eof_ = visible_.empty();
    notify(Change::Reset);
    notify(Change::Moved);
}

} // namespace db
