#pragma once

// How the layer names the table a query writes and finds one of its rows
// again. Shared by the single-row and the many-row writes.

#include "db/Column.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace db::detail {

// The table that a query writes: the table of its first selected column.
// Columns of other tables in a join are never written.
struct Target {
    QString database;
    QString table;
    std::vector<std::size_t> columns; // the result's columns that belong to it

    QString qualifiedName() const { return quoted(database) + QLatin1Char('.') + quoted(table); }
};

Target targetOf(const QString& queryName, const std::vector<Column>& columns);

// Which of the result's columns find a row again: the auto-increment column,
// else the primary key, else a unique index over NOT NULL columns. A table
// with none of them is matched on every column that compares reliably, long
// texts included; rows equal in all of those are interchangeable, so a change
// is limited to one of them.
struct RowFinder {
    std::vector<std::size_t> columns;
    bool byAllValues = false;
};

RowFinder rowFinder(const QString& queryName, const Target& target, const std::vector<Column>& columns,
                    const TableKeys& keys);

// The WHERE clause that finds a row again, with its values.
struct Locator {
    QString condition;
    std::vector<Cell> values;
    bool limitToOne = false;
};

// Raises "Update failed. Found N records" unless the UPDATE matched as many
// rows as it was meant to change.
void requireMatched(std::uint64_t expected, std::uint64_t matched, const QString& statement);

Locator locate(const QString& queryName, const Target& target, const std::vector<Column>& columns, const Row& original,
               Connection& connection);

} // namespace db::detail
