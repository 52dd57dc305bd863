#pragma once

// What a statement built as text holds besides its words: identifiers and
// values. Every value written into a statement's text goes through literal()
// (through Connection::literal() where a connection is at hand), and every
// identifier through quoted(); nowhere else are apostrophes or backquotes put
// around them. Values the layer writes by itself travel as bound parameters
// instead (Connection::executeBound()).

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace db {

// An identifier between backquotes, for use in a statement whatever it holds.
QString quoted(QString identifier);

// Escapes text for use between apostrophes, in a connection's character set:
// Connection::escape(), or what a test puts in its place.
using Escape = std::function<QString(const QString&)>;

// A value as a string literal: between apostrophes, escaped by `escape`.
QString literal(const QString& value, const Escape& escape);
// The same, or NULL for no value.
QString literal(const std::optional<QString>& value, const Escape& escape);
// Text that holds nothing to escape (digits, a hexadecimal digest) or that
// is escaped already, between apostrophes.
QString literalAsIs(const QString& text);
// Bytes as a hexadecimal literal, so that any byte at all reaches the server
// as it is, whatever the connection's character set.
QString hexLiteral(QByteArrayView bytes);

} // namespace db
