#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace db {

// What the layer needs to know of a column's type to read and write its text.
enum class ColumnKind { Integer, Decimal, Float, Date, Time, DateTime, Text, LongText };

struct Column {
    QString name; // as the statement named it (an alias, if any)
    QString orgName; // the column in its table; empty for an expression
    QString table; // the table it comes from; empty for an expression
    QString database;
    ColumnKind kind = ColumnKind::Text;
    bool autoIncrement = false;
    // Bytes without a character set (BINARY, VARBINARY, BLOB): not text,
    // whatever they hold.
    bool binary = false;
};

// A value as the server writes it in text ("2019-06-25", "7.50", UTF-8 text);
// no value is SQL NULL.
using Cell = std::optional<QByteArray>;
using Row = std::vector<Cell>;

} // namespace db
