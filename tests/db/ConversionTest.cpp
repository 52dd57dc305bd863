// The regional forms in which the program shows and reads numbers and dates.

#include "text/RegionalFormats.h"

#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include <limits>

namespace {

using text::RegionalFormats;

// One row of the formatting table: `value` goes through formatNumber and must come out exactly as
// `text`, which is read as UTF-8.
struct NumberCase {
    const char* name;
    double value;
    const char* text;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of NumberCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << c.name;
}

class GeneralNumberForm : public testing::TestWithParam<NumberCase> {};

TEST_P(GeneralNumberForm, WritesFifteenSignificantDigitsWithADecimalComma)
{
    // A default-constructed RegionalFormats is used, so the table also pins the default settings.
    EXPECT_EQ(RegionalFormats().formatNumber(GetParam().value), QString::fromUtf8(GetParam().text));
}

// Fifteen significant digits are kept: 2/3 ends in a rounded 7, and the sixteen digits of
// 1234567890123456 no longer fit, giving 1,23456789012346E15. The exponent has neither plus sign
// nor padding. Small values stay fixed down to 0,00001, while 0.0000015 is written as 1,5E-6.
INSTANTIATE_TEST_SUITE_P(
    Numbers, GeneralNumberForm,
    testing::Values(NumberCase{"fraction", 7.5, "7,5"}, NumberCase{"whole", 10.0, "10"}, NumberCase{"zero", 0.0, "0"},
                    NumberCase{"negative", -7.25, "-7,25"}, NumberCase{"binaryInexact", 0.1, "0,1"},
                    NumberCase{"third", 1.0 / 3.0, "0,333333333333333"},
                    NumberCase{"roundsLastDigit", 2.0 / 3.0, "0,666666666666667"},
                    NumberCase{"noThousandsSeparator", 1234567.5, "1234567,5"},
                    NumberCase{"fifteenIntegerDigits", 123456789012345.0, "123456789012345"},
                    NumberCase{"sixteenIntegerDigits", 1234567890123456.0, "1,23456789012346E15"},
                    NumberCase{"huge", 1e20, "1E20"}, NumberCase{"smallestFixed", 0.00001, "0,00001"},
                    NumberCase{"tiny", 0.0000015, "1,5E-6"}, NumberCase{"roundingCarries", 9.9999999999999999, "10"}),
    support::CaseName());

TEST(RegionalFormats, DatesAndTimes)
{
    const RegionalFormats br;
    EXPECT_EQ(br.formatDate(QDate(2019, 6, 25)), QStringLiteral("25/06/2019"));
    EXPECT_EQ(br.formatTime(QTime(14, 5, 9)), QStringLiteral("14:05:09"));
    EXPECT_EQ(br.formatDateTime(QDateTime(QDate(2019, 6, 25), QTime(14, 5, 9), Qt::UTC)),
              QStringLiteral("25/06/2019 14:05:09"));
    // At midnight the time is left out, so the text is the same as that of the date alone.
    EXPECT_EQ(br.formatDateTime(QDateTime(QDate(2019, 6, 25), QTime(0, 0), Qt::UTC)), QStringLiteral("25/06/2019"));
    // This is a valid QDateTime, so isNull() does not recognise it; code has to compare with
    // nullDateTime() itself.
    EXPECT_EQ(text::nullDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
}

struct ParseCase {
    const char* name;
    const char* text;
    const char* number; // nullptr: refused
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class NumberParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(NumberParsing, ReadsTheRegionalFormIntoTheServersForm)
{
    const auto parsed = RegionalFormats().parseNumber(QString::fromUtf8(GetParam().text));
    // An empty optional never equals a QString, so a refusal needs its own branch. The message
    // dereferences `parsed` only when the check fails, that is, when there is a value.
    if (GetParam().number)
        EXPECT_EQ(parsed, QString::fromUtf8(GetParam().number));
    else
        EXPECT_FALSE(parsed.has_value()) << parsed->toStdString();
}

// The result has a decimal point and a small e, whatever the input had: "1,5E20" becomes "1.5e20".
// A full stop is refused, not skipped as a thousands separator, which would turn "7.5" into 75.
// Text after the number refuses the whole input.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberParsing,
                         testing::Values(ParseCase{"decimalComma", "7,5", "7.5"}, ParseCase{"negative", "-10", "-10"},
                                         ParseCase{"blanksAround", " 7,5 ", "7.5"},
                                         ParseCase{"scientific", "1,5E20", "1.5e20"},
                                         ParseCase{"fullStopIsNotTheSeparator", "7.5", nullptr},
                                         ParseCase{"thousandsSeparator", "1.234,5", nullptr},
                                         ParseCase{"empty", "", nullptr}, ParseCase{"letters", "abc", nullptr},
                                         ParseCase{"separatorOnly", ",", nullptr},
                                         ParseCase{"sqlAfterTheNumber", "1; drop table x", nullptr}),
                         support::CaseName());

TEST(RegionalFormats, ParsesDatesWithOrWithoutLeadingZerosAndRefusesImpossibleOnes)
{
    const RegionalFormats br;
    EXPECT_EQ(br.parseDate(QStringLiteral("25/06/2019")), QDate(2019, 6, 25));
    EXPECT_EQ(br.parseDate(QStringLiteral("5/6/2019")), QDate(2019, 6, 5));
    // An impossible day is refused, not carried over into March.
    EXPECT_FALSE(br.parseDate(QStringLiteral("31/02/2019")));
    EXPECT_FALSE(br.parseDate(QStringLiteral("2019-06-25")));
    EXPECT_EQ(br.parseTime(QStringLiteral("14:05:09")), QTime(14, 5, 9));
    EXPECT_FALSE(br.parseTime(QStringLiteral("25:00:00")));
    EXPECT_EQ(br.parseDateTime(QStringLiteral("25/06/2019 14:05:09")),
              QDateTime(QDate(2019, 6, 25), QTime(14, 5, 9), Qt::UTC));
    // A missing time reads as midnight, the reverse of formatDateTime leaving midnight out.
    EXPECT_EQ(br.parseDateTime(QStringLiteral("25/06/2019")), QDateTime(QDate(2019, 6, 25), QTime(0, 0), Qt::UTC));
    // A date followed by something that is not a time is refused as a whole; the valid date in
    // front is not returned alone.
    EXPECT_FALSE(br.parseDateTime(QStringLiteral("25/06/2019 noon")));
}

TEST(RegionalFormats, AnotherRegionIsOneSetting)
{
    // The same fields steer writing and reading, so each change below is checked in both
    // directions.
    RegionalFormats us;
    us.shortDate = QStringLiteral("MM/dd/yyyy");
    us.decimalSeparator = QLatin1Char('.');
    EXPECT_EQ(us.formatDate(QDate(2019, 6, 25)), QStringLiteral("06/25/2019"));
    EXPECT_EQ(us.formatNumber(7.5), QStringLiteral("7.5"));
    // The output keeps the point because that is the server's form, not because the region uses
    // it. With the default comma this same input is refused.
    EXPECT_EQ(us.parseNumber(QStringLiteral("7.5")), QStringLiteral("7.5"));
    EXPECT_EQ(us.parseDate(QStringLiteral("06/25/2019")), QDate(2019, 6, 25));
}

} // namespace
