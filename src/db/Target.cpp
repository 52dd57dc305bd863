/*
 * Works out which table a query's result writes to and how to find one of its rows again.
 * targetOf() picks the table and its columns, rowFinder() chooses the columns that identify a row,
 * and locate() turns them into a condition with placeholders and the values to bind. Column
 * numbers are positions in the whole result throughout, so they index both the column list and the
 * row.
 */
#include "db/Target.h"

#include "db/Error.h"

namespace db::detail {

namespace {

std::optional<std::size_t> columnNamed(const Target& target, const std::vector<Column>& columns, const QString& name)
{
    for (std::size_t i : target.columns) {
        if (columns[i].orgName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

} // namespace

Target targetOf(const QString& queryName, const std::vector<Column>& columns)
{
    if (columns.empty() || columns.front().table.isEmpty())
        throw Error(queryName + QStringLiteral(": the first column does not come from a table"));
    Target target{columns.front().database, columns.front().table, {}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        // A column without an original name, such as an expression, has nothing in the table to
        // write to.
        if (column.table == target.table && column.database == target.database && !column.orgName.isEmpty())
            target.columns.push_back(i);
    }
    return target;
}

RowFinder rowFinder(const QString& queryName, const Target& target, const std::vector<Column>& columns,
                    const TableKeys& keys)
{
    const std::vector<QStringList> candidates = keys.inOrder();
    const bool tableHasKey = !candidates.empty();
    QString missing;
    for (const QStringList& key : candidates) {
        RowFinder finder;
        for (const QString& name : key) {
            if (const auto index = columnNamed(target, columns, name)) {
                finder.columns.push_back(*index);
            } else {
                // Only the first absence is kept, so the error names a column of the most
                // preferred key. A key with one column absent is given up whole, since part of it
                // may match several rows.
                if (missing.isEmpty())
                    missing = name;
                finder.columns.clear();
                break;
            }
        }
        if (!finder.columns.empty())
            return finder;
    }

    // A table that has a key never falls back to matching all values: looking up the missing
    // column again fails and raises the error that names it.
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
    // Reached when the table has no key and no comparable column, for instance only floats.
    if (finder.columns.empty())
        throw Error(QStringLiteral("%1: cannot find the row to update in %2").arg(queryName, target.table));
    return finder;
}

Locator locate(const QString& queryName, const Target& target, const std::vector<Column>& columns, const Row& original,
               Connection& connection)
{
    const RowFinder finder = rowFinder(queryName, target, columns,
                                       connection.schema().tableKeys(target.database, target.table));
    Locator locator;
    QStringList conditions;
    for (std::size_t i : finder.columns) {
        // Without a key the values may be NULL, and NULL = NULL is not true in SQL; <=> matches
        // them. The values are added in the order of the placeholders.
        conditions << quoted(columns[i].orgName)
                          + (finder.byAllValues ? QStringLiteral(" <=> ?") : QStringLiteral(" = ?"));
        locator.values.push_back(original[i]);
    }
    locator.condition = conditions.join(QStringLiteral(" AND "));
    locator.limitToOne = finder.byAllValues;
    return locator;
}

void requireMatched(std::uint64_t expected, std::uint64_t matched, const QString& statement)
{
    if (matched != expected)
        throw Error(QStringLiteral("Update failed. Found %1 records").arg(matched), 0, {}, statement);
}

} // namespace db::detail
