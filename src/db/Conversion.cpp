/*
 * Converts between the text the server writes for a column and what the program shows or computes
 * with, in both directions. The column's kind picks the route: dates, times and numbers go through
 * strict parsers of the server's fixed layout on one side and the current regional formats on the
 * other, while plain text passes as UTF-8. Reading a NULL never raises; it gives an empty text,
 * zero or the null date. Text that can't be turned into the wanted type mostly raises an Error
 * naming it, though a few unreadable dates and times are shown blank or as they came.
 */
#include "db/Conversion.h"

#include "db/Error.h"
#include "text/RegionalFormats.h"

#include <algorithm>
#include <cmath>

namespace db::conversion {

namespace {

using text::RegionalFormats;

// The digits at [from, from + count) as a number; -1 when one is not a digit.
int digits(QByteArrayView value, qsizetype from, qsizetype count)
{
    // Checked before the loop, so a field cut short gives -1 instead of a read past the end.
    if (from + count > value.size())
        return -1;
    int number = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = value[i];
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The server writes dates as yyyy-MM-dd and times as hh:mm:ss, with an
// optional fraction of a second that the program never shows.
std::optional<QDate> serverDate(QByteArrayView value)
{
    // Only the first ten characters are looked at, so the date part of a DATETIME is accepted too.
    if (value.size() < 10 || value[4] != '-' || value[7] != '-')
        return std::nullopt;
    const QDate date(digits(value, 0, 4), digits(value, 5, 2), digits(value, 8, 2));
    if (!date.isValid())
        return std::nullopt; // also the zero date 0000-00-00
    return date;
}

std::optional<QTime> serverTime(QByteArrayView value)
{
    // The colons must sit at positions 2 and 5, which "-01:00:00" and "100:00:00" both fail.
    // "24:00:00" has the right shape and is turned down by isValid() below.
    if (value.size() < 8 || value[2] != ':' || value[5] != ':' || (value.size() > 8 && value[8] != '.'))
        return std::nullopt; // negative, or past 24 hours
    const QTime time(digits(value, 0, 2), digits(value, 3, 2), digits(value, 6, 2));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A DECIMAL as the server writes it ("7.50", "-0.25") in the general form,
// without the detour through a double, when its digits fit: at most 15
// significant ones, and no magnitude below 0.00001. Empty otherwise.
QString decimalText(QByteArrayView value, QChar separator)
{
    qsizetype start = value.startsWith('-') ? 1 : 0;
    const qsizetype point = value.indexOf('.');
    const qsizetype end = value.size();
    QByteArrayView integer = value.sliced(start, (point < 0 ? end : point) - start);
    QByteArrayView fraction = point < 0 ? QByteArrayView() : value.sliced(point + 1);
    // Trailing zeros of the fraction go first, so they neither show nor count as significant:
    // "7.50" becomes 7.5.
    while (fraction.endsWith('0'))
        fraction.chop(1);
    while (integer.size() > 1 && integer.startsWith('0'))
        integer = integer.sliced(1);
    const bool integerIsZero = integer == "0" || integer.isEmpty();
    qsizetype leadingZeros = 0;
    while (integerIsZero && leadingZeros < fraction.size() && fraction[leadingZeros] == '0')
        ++leadingZeros;
    // For "0.0025" the fraction has 4 digits, 2 of them leading zeros, so 2 are significant. For
    // "12.5" it is 2 + 1 = 3.
    const qsizetype significant = integerIsZero ? fraction.size() - leadingZeros : integer.size() + fraction.size();
    // Four zeros after the point (0.00001) still pass; five (0.000001) return empty, and the
    // caller formats the value through a double.
    if (significant > 15 || (integerIsZero && leadingZeros >= 5 && !fraction.isEmpty()))
        return {};
    // Returns before the sign is added, so "-0.00" gives "0".
    if (integerIsZero && fraction.isEmpty())
        return QStringLiteral("0");
    QString text = start ? QStringLiteral("-") : QString();
    text += QString::fromLatin1(integerIsZero ? QByteArrayView("0") : integer);
    if (!fraction.isEmpty())
        text += separator + QString::fromLatin1(fraction);
    return text;
}

// A date alone counts as midnight. Otherwise the time starts at position 11, after the separator,
// and an unreadable time voids the whole value. UTC keeps the clock reading as written, with no
// daylight-saving hour to skip or repeat.
std::optional<QDateTime> serverDateTime(QByteArrayView value)
{
    const auto date = serverDate(value);
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    if (value.size() > 11) {
        const auto parsed = serverTime(value.sliced(11));
        if (!parsed)
            return std::nullopt;
        time = *parsed;
    }
    return QDateTime(*date, time, Qt::UTC);
}

QByteArray serverText(QDate date)
{
    return date.toString(u"yyyy-MM-dd").toLatin1();
}

QByteArray serverText(QTime time)
{
    return time.toString(u"hh:mm:ss").toLatin1();
}

QByteArray serverText(const QDateTime& value)
{
    return serverText(value.date()) + ' ' + serverText(value.time());
}

// Never returns, which is why the switch cases that end in a call to it need no break.
[[noreturn]] void invalid(const QString& text, const char* what)
{
    throw Error(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

QString toText(ColumnKind kind, Value value)
{
    if (!value)
        return {};
    const RegionalFormats& formats = RegionalFormats::current();
    switch (kind) {
    case ColumnKind::Decimal:
        // decimalText() has its limit of 15 digits built in, so it can stand in for formatNumber()
        // only when the regional setting is 15 as well.
        if (formats.significantDigits == 15) {
            if (QString text = decimalText(*value, formats.decimalSeparator); !text.isEmpty())
                return text;
        }
        return formats.formatNumber(value->toByteArray().toDouble());
    case ColumnKind::Float:
        return formats.formatNumber(value->toByteArray().toDouble());
    case ColumnKind::Date:
        if (const auto date = serverDate(*value))
            return formats.formatDate(*date);
        return {};
    case ColumnKind::Time:
        if (const auto time = serverTime(*value))
            return formats.formatTime(*time);
        // A TIME column may hold durations no clock time can express, such as "100:00:00"; they
        // are shown as the server wrote them.
        return QString::fromLatin1(*value);
    case ColumnKind::DateTime:
        if (const auto dateTime = serverDateTime(*value))
            return formats.formatDateTime(*dateTime);
        return {};
    case ColumnKind::Integer:
    case ColumnKind::Text:
    case ColumnKind::LongText:
        break;
    }
    return QString::fromUtf8(*value);
}

std::int64_t toInteger(ColumnKind kind, Value value)
{
    if (!value)
        return 0;
    switch (kind) {
    case ColumnKind::Decimal:
    case ColumnKind::Float:
        // llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<std::int64_t>(std::llround(value->toByteArray().toDouble()));
    case ColumnKind::Date:
    case ColumnKind::Time:
    case ColumnKind::DateTime:
        invalid(toText(kind, value), "integer value");
    default:
        break;
    }
    bool ok = false;
    const QString text = QString::fromUtf8(*value);
    const std::int64_t result = text.trimmed().toLongLong(&ok);
    // Raised for empty text, for "7.5" and for numbers beyond 64 signed bits; spaces around the
    // digits are fine.
    if (!ok)
        invalid(text, "integer value");
    return result;
}

QDateTime toDateTime(ColumnKind kind, Value value)
{
    if (!value)
        return text::nullDateTime();
    switch (kind) {
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        // The zero date can't be parsed and so reads the same as NULL.
        return serverDateTime(*value).value_or(text::nullDateTime());
    case ColumnKind::Time:
        // A time alone is placed on the day of the null date, so only its clock part means
        // anything.
        if (const auto time = serverTime(*value))
            return QDateTime(text::nullDateTime().date(), *time, Qt::UTC);
        invalid(QString::fromLatin1(*value), "time");
    default:
        break;
    }
    const QString text = QString::fromUtf8(*value);
    if (const auto dateTime = RegionalFormats::current().parseDateTime(text))
        return *dateTime;
    invalid(text, "date and time");
}

// The way back from toText(): reads what was typed in the regional formats and returns the
// server's layout, or raises when it can't.
Cell fromText(ColumnKind kind, const QString& text)
{
    // Must come before the empty check: in a text column an empty text is stored as an empty
    // string, in the other kinds as NULL.
    if (kind == ColumnKind::Text || kind == ColumnKind::LongText)
        return text.toUtf8();
    if (text.isEmpty())
        return std::nullopt;

    const RegionalFormats& formats = RegionalFormats::current();
    switch (kind) {
    case ColumnKind::Integer: {
        bool ok = false;
        const std::int64_t number = text.trimmed().toLongLong(&ok);
        if (!ok)
            invalid(text, "integer value");
        // Written anew from the number, so " 007 " is sent as "7".
        return QByteArray::number(static_cast<qlonglong>(number));
    }
    case ColumnKind::Decimal:
    case ColumnKind::Float:
        if (const auto number = formats.parseNumber(text))
            return number->toLatin1();
        invalid(text, "floating point value");
    case ColumnKind::Date:
        // Parsed as a date and time, of which only the date is kept.
        if (const auto dateTime = formats.parseDateTime(text))
            return serverText(dateTime->date());
        invalid(text, "date");
    case ColumnKind::Time:
        if (const auto time = formats.parseTime(text))
            return serverText(*time);
        invalid(text, "time");
    case ColumnKind::DateTime:
        if (const auto dateTime = formats.parseDateTime(text))
            return serverText(*dateTime);
        invalid(text, "date and time");
    case ColumnKind::Text:
    case ColumnKind::LongText:
        break;
    }
    return text.toUtf8();
}

Cell fromDateTime(ColumnKind kind, const QDateTime& value)
{
    switch (kind) {
    case ColumnKind::Date:
        return serverText(value.date());
    case ColumnKind::Time:
        return serverText(value.time());
    case ColumnKind::DateTime:
        return serverText(value);
    case ColumnKind::Text:
    case ColumnKind::LongText:
        // A text column gets the regional form, the one toDateTime() parses when it reads such a
        // column.
        return RegionalFormats::current().formatDateTime(value).toUtf8();
    case ColumnKind::Integer:
    case ColumnKind::Decimal:
    case ColumnKind::Float:
        break;
    }
    throw Error(QStringLiteral("Uma data e hora não pode ser gravada numa coluna numérica"));
}

} // namespace db::conversion
