#include "db/Conversion.h"

#include "db/Error.h"
#include "text/RegionalFormats.h"

#include <algorithm>
#include <cmath>

namespace db::conversion {

namespace {

using text::RegionalFormats;

QString prefix(QByteArrayView value, qsizetype length)
{
    return QString::fromLatin1(value.first(std::min(length, value.size())));
}

// The server writes dates as yyyy-MM-dd and times as hh:mm:ss, with an
// optional fraction of a second that the program never shows.
std::optional<QDate> serverDate(QByteArrayView value)
{
    const QDate date = QDate::fromString(prefix(value, 10), u"yyyy-MM-dd");
    if (!date.isValid())
        return std::nullopt; // also the zero date 0000-00-00
    return date;
}

std::optional<QTime> serverTime(QByteArrayView value)
{
    const QTime time = QTime::fromString(prefix(value, 8), u"hh:mm:ss");
    if (!time.isValid() || (value.size() > 8 && value[8] != '.'))
        return std::nullopt; // negative, or past 24 hours
    return time;
}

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
    case ColumnKind::Float:
        return formats.formatNumber(value->toByteArray().toDouble());
    case ColumnKind::Date:
        if (const auto date = serverDate(*value))
            return formats.formatDate(*date);
        return {};
    case ColumnKind::Time:
        if (const auto time = serverTime(*value))
            return formats.formatTime(*time);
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
        return serverDateTime(*value).value_or(text::nullDateTime());
    case ColumnKind::Time:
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

Cell fromText(ColumnKind kind, const QString& text)
{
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
        return QByteArray::number(static_cast<qlonglong>(number));
    }
    case ColumnKind::Decimal:
    case ColumnKind::Float:
        if (const auto number = formats.parseNumber(text))
            return number->toLatin1();
        invalid(text, "floating point value");
    case ColumnKind::Date:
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
        return RegionalFormats::current().formatDateTime(value).toUtf8();
    case ColumnKind::Integer:
    case ColumnKind::Decimal:
    case ColumnKind::Float:
        break;
    }
    throw Error(QStringLiteral("A date and time cannot be stored in a numeric column"));
}

} // namespace db::conversion
