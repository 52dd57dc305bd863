#pragma once

#include "db/Column.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// Between the server's text form of a value and the forms the program reads
// and writes. Raises db::Error for text that the column's type cannot take.
namespace db::conversion {

using Value = std::optional<QByteArrayView>;

QString toText(ColumnKind kind, Value value);
std::int64_t toInteger(ColumnKind kind, Value value);
QDateTime toDateTime(ColumnKind kind, Value value);

Cell fromText(ColumnKind kind, const QString& text);
Cell fromDateTime(ColumnKind kind, const QDateTime& value);

} // namespace db::conversion
