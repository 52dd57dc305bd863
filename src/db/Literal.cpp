/*
 * Builds the quoted pieces of a statement's text; both literal() overloads end in literalAsIs(),
 * which escapes nothing itself.
 */
#include "db/Literal.h"

namespace db {

QString quoted(QString identifier)
{
    // Doubling keeps an inner backquote from ending the identifier: a`b becomes `a``b`.
    return QLatin1Char('`') + identifier.replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

QString literal(const QString& value, const Escape& escape)
{
    return literalAsIs(escape(value));
}

QString literal(const std::optional<QString>& value, const Escape& escape)
{
    // An empty string is still a value and gets its apostrophes.
    return value ? literal(*value, escape) : QStringLiteral("NULL");
}

QString literalAsIs(const QString& text)
{
    // One allocation: every value of every row sent comes through here.
    QString literal;
    literal.reserve(text.size() + 2);
    literal.append(QLatin1Char('\'')).append(text).append(QLatin1Char('\''));
    return literal;
}

QString hexLiteral(QByteArrayView bytes)
{
    // Two digits a byte, so 0x41 0x27 gives X'4127'.
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toByteArray().toHex()) + QLatin1Char('\'');
}

} // namespace db
