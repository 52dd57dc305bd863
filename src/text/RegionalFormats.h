#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace text {

// How dates, times and decimal numbers are written and read as text. The
// defaults are the school machines' Brazilian regional forms; they live here
// and nowhere else, so another region is one assignment to current().
struct RegionalFormats {
    QString shortDate = QStringLiteral("dd/MM/yyyy");
    QString longTime = QStringLiteral("hh:mm:ss");
    QChar decimalSeparator = QLatin1Char(',');
    int significantDigits = 15;

    static RegionalFormats& current();

    QString formatDate(QDate date) const;
    QString formatTime(QTime time) const;
    // Date and time joined by a blank; only the date when the time is midnight.
    QString formatDateTime(const QDateTime& dateTime) const;
    // General form: at most significantDigits significant digits, no trailing
    // zeros, no thousands separator; scientific notation only for very large
    // or very small magnitudes.
    QString formatNumber(double value) const;

    std::optional<QDate> parseDate(const QString& text) const;
    std::optional<QTime> parseTime(const QString& text) const;
    // A date, optionally followed by a blank and a time.
    std::optional<QDateTime> parseDateTime(const QString& text) const;
    // A number in this region's form ("7,5", "-10", "1,5E20"); the result is
    // the same number in the C form that SQL servers read ("7.5").
    std::optional<QString> parseNumber(const QString& text) const;
};

// The value that a date or date-time has when it holds nothing.
QDateTime nullDateTime();

} // namespace text
