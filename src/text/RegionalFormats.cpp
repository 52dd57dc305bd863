/*
 * Writes dates, times and numbers as text and reads them back, by the patterns and the decimal
 * separator held in the RegionalFormats object. The date-time functions leave the date and the
 * time to their own functions and join or split the two at a blank. The parse functions trim the
 * text first and return nullopt when it does not fit. parseNumber gives text rather than a double,
 * so no digit is lost to rounding.
 */
#include "text/RegionalFormats.h"

#include <cmath>

namespace text {

RegionalFormats& RegionalFormats::current()
{
    // Created on the first call and handed out by reference, so a change made through it is seen
    // by later callers.
    static RegionalFormats formats;
    return formats;
}

QDateTime nullDateTime()
{
    // This is a valid QDateTime, so isValid() does not tell it apart from a real date; compare
    // with this value instead.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

QString RegionalFormats::formatDate(QDate date) const
{
    return date.toString(shortDate);
}

QString RegionalFormats::formatTime(QTime time) const
{
    return time.toString(longTime);
}

QString RegionalFormats::formatDateTime(const QDateTime& dateTime) const
{
    const QTime time = dateTime.time();
    if (time == QTime(0, 0))
        return formatDate(dateTime.date());
    return formatDate(dateTime.date()) + QLatin1Char(' ') + formatTime(time);
}

QString RegionalFormats::formatNumber(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0.0)
        return QStringLiteral("0");

    // "d.ddddde+XX", rounded to the wanted number of significant digits.
    const QString scientific = QString::number(value, 'e', significantDigits - 1);
    const qsizetype ePos = scientific.indexOf(QLatin1Char('e'));
    const bool negative = scientific.startsWith(QLatin1Char('-'));
    QString digits = scientific.left(ePos);
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    const int exponent = scientific.mid(ePos + 1).toInt();
    // At least one digit is kept. 1500 arrives as 1.50000000000000e+03 and leaves "15" with
    // exponent 3, which the branches below turn back into 1500.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString result = negative ? QStringLiteral("-") : QString();
    // The exponent is read after rounding, so with 15 digits 999999999999999.9 has become 1e+15
    // and is written 1E15. At the other end 0.00001 has exponent -5 and is still written out, with
    // four zeros after the separator.
    if (exponent >= significantDigits || exponent < -5) {
        result += digits.front();
        if (digits.size() > 1)
            result += decimalSeparator + digits.mid(1);
        result += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent >= 0) {
        const qsizetype integerDigits = exponent + 1;
        if (digits.size() <= integerDigits) {
            result += digits + QString(integerDigits - digits.size(), QLatin1Char('0'));
        } else {
            result += digits.left(integerDigits) + decimalSeparator + digits.mid(integerDigits);
        }
    } else {
        result += QLatin1Char('0') + decimalSeparator + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    return result;
}

std::optional<QDate> RegionalFormats::parseDate(const QString& text) const
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, shortDate);
    if (!date.isValid()) {
        // Also take days and months written without their leading zero.
        QString lenient = shortDate;
        lenient.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QStringLiteral("MM"), QStringLiteral("M"));
        date = QDate::fromString(trimmed, lenient);
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> RegionalFormats::parseTime(const QString& text) const
{
    const QString trimmed = text.trimmed();
    for (const QString& format : {longTime, QStringLiteral("h:mm:ss"), QStringLiteral("h:mm")}) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

std::optional<QDateTime> RegionalFormats::parseDateTime(const QString& text) const
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const auto date = parseDate(blank < 0 ? trimmed : trimmed.left(blank));
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    if (blank >= 0) {
        // A second blank before the time does no harm, since parseTime() trims what it gets.
        const auto parsed = parseTime(trimmed.mid(blank + 1));
        if (!parsed)
            return std::nullopt;
        time = *parsed;
    }
    return QDateTime(*date, time, Qt::UTC);
}

std::optional<QString> RegionalFormats::parseNumber(const QString& text) const
{
    const QString trimmed = text.trimmed();
    QString number;
    qsizetype i = 0;
    const auto digitsFrom = [&](qsizetype& at) {
        const qsizetype start = at;
        while (at < trimmed.size() && trimmed[at] >= QLatin1Char('0') && trimmed[at] <= QLatin1Char('9'))
            number += trimmed[at++];
        return at - start;
    };
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('+') || trimmed[i] == QLatin1Char('-')))
        number += trimmed[i++];
    qsizetype mantissaDigits = digitsFrom(i);
    if (i < trimmed.size() && trimmed[i] == decimalSeparator) {
        number += QLatin1Char('.');
        ++i;
        mantissaDigits += digitsFrom(i);
    }
    // Digits may stand on either side of the separator: ",5" gives ".5" and "7," gives "7.", but a
    // lone sign or separator is no number.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('e') || trimmed[i] == QLatin1Char('E'))) {
        number += QLatin1Char('e');
        ++i;
        if (i < trimmed.size() && (trimmed[i] == QLatin1Char('+') || trimmed[i] == QLatin1Char('-')))
            number += trimmed[i++];
        if (digitsFrom(i) == 0)
            return std::nullopt;
    }
    // Anything left over makes the whole text invalid: with a decimal comma, "1.234,5" stops at
    // the full stop and is refused.
    if (i != trimmed.size())
        return std::nullopt;
    return number;
}

} // namespace text
