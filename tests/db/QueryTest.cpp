// Queries against the private test server: statements as lines, walking a
// result, field lookup, and the text forms of every column type.

#include "TestDatabases.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"

#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using support::TestDatabases;

// Runs db::Query against real databases, first as a cursor over a result and then as the converter
// between column values and text, integers and date-times. The cursor tests get new databases and
// a closed query over three known rows for every test. The conversion tests share one table per
// suite, and their helpers empty it before a value is stored, so no test may count on rows left by
// an earlier one. Reading goes from an SQL literal to a field; writing goes from a field to a
// posted row, whose stored form is then fetched through TestDatabases.
class QueryTest : public testing::Test {
protected:
    QueryTest()
    {
        // No test connects explicitly: the first open or execSql does it, so the settings have to
        // be in place before then.
        cloud.settings() = dbs.cloudSettings();
        // The tests count on these rows: three in all, names that sort as ANA, BRUNO, CARLA, and a
        // NULL tel for CARLA only.
        dbs.cloud(QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel) values"
                                 " (1, '351111', '(91) 98765-4321', 'ANA'), (2, '352222', '91 3222-1111', 'BRUNO'),"
                                 " (3, '353333', NULL, 'CARLA')"));
        lista.addSql(QStringLiteral("SELECT * FROM cadaparelho"));
        // Without the ordering the server could return the rows in any sequence, and the checks on
        // recNo and names would not be stable.
        lista.addSql(QStringLiteral("order by responsavel"));
    }

    // The declaration order matters: lista is built on cloud, and destruction runs backwards, so
    // the query goes before its connection and the connection before the databases.
    TestDatabases dbs;
    db::Connection cloud{QStringLiteral("ConexaoRemota")};
    db::Query lista{QStringLiteral("qryLista"), cloud};
};

// Joined by blanks instead, the SQL comment would swallow ", 2 as b" and the result would have one
// column, not two.
TEST_F(QueryTest, LinesAreJoinedByLineBreaks)
{
    db::Query query(QStringLiteral("qryEu"), cloud);
    // A comment ends at its line; the next line is still part of the statement.
    query.setSql({QStringLiteral("select"), QStringLiteral("1 as a -- um comentario"), QStringLiteral(", 2 as b")});
    EXPECT_EQ(query.statement(), QStringLiteral("select\n1 as a -- um comentario\n, 2 as b"));
    query.open();
    EXPECT_EQ(query.columns().size(), 2u);
    EXPECT_EQ(query.fieldByName(QStringLiteral("b")).asString(), QStringLiteral("2"));
}

TEST_F(QueryTest, OpenFetchesEverythingAndStandsOnTheFirstRow)
{
    lista.open();
    EXPECT_EQ(lista.recordCount(), 3u);
    EXPECT_EQ(lista.recNo(), 1u);
    EXPECT_FALSE(lista.eof());
    QStringList names;
    // The third next() finds no further row, so it sets eof and leaves recNo at 3 instead of
    // moving it to 4.
    for (; !lista.eof(); lista.next())
        names << QStringLiteral("%1:%2")
                     .arg(lista.recNo())
                     .arg(lista.fieldByName(QStringLiteral("responsavel")).asString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("1:ANA"), QStringLiteral("2:BRUNO"), QStringLiteral("3:CARLA")}));
    // Past the end the last row stays current.
    EXPECT_EQ(lista.recNo(), 3u);
    lista.next();
    EXPECT_TRUE(lista.eof());
    // first() clears eof and returns to row 1 of the rows already fetched; no close and open are
    // needed to walk them again.
    lista.first();
    EXPECT_FALSE(lista.eof());
    EXPECT_EQ(lista.recNo(), 1u);
}

// An open result without rows still knows its columns, so a field lookup succeeds and gives a null
// field. On a closed query the same lookup throws.
TEST_F(QueryTest, AnEmptyResultIsAtItsEndWithNothingCurrent)
{
    db::Query query(QStringLiteral("tblComunicadoNuvem"), cloud);
    query.addSql(QStringLiteral("select * from cadcomunicado where 0 = 1"));
    query.open();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recordCount(), 0u);
    EXPECT_EQ(query.recNo(), 0u);
    // This is the column count of cadcomunicado itself, so adding a column to that table means
    // changing the number here.
    EXPECT_EQ(query.columns().size(), 13u);
    EXPECT_TRUE(query.fieldByName(QStringLiteral("IMEI")).isNull());
    // Qt treats a null and an empty QString as equal, so this checks for empty text only; the
    // isNull line above checks for null.
    EXPECT_EQ(query.fieldByName(QStringLiteral("IMEI")).asString(), QString());
}

TEST_F(QueryTest, OpeningAnOpenQueryDoesNothing)
{
    int opened = 0;
    lista.afterOpen = [&](db::Query&) { ++opened; };
    lista.open();
    lista.next();
    // ABEL sorts before ANA, so a second fetch would show at once: four records instead of three,
    // and the cursor back on row 1 instead of 2.
    dbs.cloud(QStringLiteral("insert into cadaparelho (imei, responsavel) values ('354444', 'ABEL')"));
    lista.open();
    EXPECT_EQ(lista.recNo(), 2u);
    EXPECT_EQ(lista.recordCount(), 3u);
    EXPECT_EQ(opened, 1);
}

TEST_F(QueryTest, AfterOpenRunsAfterEverySuccessfulOpenOnly)
{
    QStringList seen;
    // The handler runs once the rows are there, so it can already read the record count.
    lista.afterOpen = [&](db::Query& query) { seen << QString::number(query.recordCount()); };
    lista.open();
    lista.close();
    lista.open();
    // A new statement discards the open result. Without that the next open would be a no-op and
    // would not reach the missing table.
    lista.setSql({QStringLiteral("select * from nao_existe")});
    EXPECT_THROW(lista.open(), db::Error);
    // Two entries for three calls: the open that threw did not run the handler.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("3"), QStringLiteral("3")}));
}

TEST_F(QueryTest, ChangingTheStatementOrClosingDiscardsTheResult)
{
    lista.open();
    // Even an empty line counts as a change of the statement and closes the result, although the
    // SQL means the same and opens again below.
    lista.addSql(QString());
    EXPECT_FALSE(lista.active());
    lista.open();
    lista.close();
    EXPECT_EQ(lista.recordCount(), 0u);
    EXPECT_THROW(lista.fieldByName(QStringLiteral("imei")), db::Error);
}

TEST_F(QueryTest, FieldLookupIgnoresCaseAndNamesTheQueryWhenItFails)
{
    // Turns the outcome of a lookup into text: the error's message, or "found" when nothing was
    // thrown.
    const auto message = [this](const QString& name) {
        try {
            lista.fieldByName(name);
        } catch (const db::Error& error) {
            return error.message();
        }
        return QStringLiteral("found");
    };
    // The query is still closed here, so even a column that exists in the table is not found.
    EXPECT_EQ(message(QStringLiteral("imei")), QStringLiteral("qryLista: Field 'imei' not found"));
    lista.open();
    EXPECT_EQ(lista.fieldByName(QStringLiteral("IMEI")).asString(), QStringLiteral("351111"));
    // The field reports the column's own spelling, not the one used to look it up.
    EXPECT_EQ(lista.fieldByName(QStringLiteral("Responsavel")).name(), QStringLiteral("responsavel"));
    EXPECT_EQ(message(QStringLiteral("telefone")), QStringLiteral("qryLista: Field 'telefone' not found"));
}

TEST_F(QueryTest, ExecuteRunsAStatementWithoutRows)
{
    db::Query notas(QStringLiteral("qryNotas"), cloud);
    notas.addSql(QStringLiteral("delete from cadaparelho"));
    notas.addSql(QStringLiteral("where tel is null"));
    // execSql returns the number of affected rows; only CARLA has no tel, so one row goes and two
    // stay.
    EXPECT_EQ(notas.execSql(), 1u);
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from cadaparelho")), QStringList{QStringLiteral("2")});
}

// One table with a column of every type the program meets; each case stores
// a value through SQL and reads it back through the layer.
class ColumnTypes : public testing::Test {
protected:
    // GoogleTest runs this once for each suite, including those of the derived fixtures, so the
    // static pointer is filled and reset several times in one run.
    static void SetUpTestSuite()
    {
        dbs = std::make_unique<TestDatabases>();
        // Every column can be left out of an insert, which lets the helpers name just the one
        // under test.
        dbs->local(
            QStringLiteral("create table tipos (id int auto_increment primary key, d date, t time, dt datetime,"
                           " ts timestamp null, dec2 decimal(5,2), big decimal(30,10), dbl double, flt float, i int,"
                           " bi bigint, vc varchar(100), tx text, ch char(1) default 'N')"));
    }
    static void TearDownTestSuite() { dbs.reset(); }

    // Stores the literal in the column through SQL, then reads it back
    // through the layer with the given reader.
    template <typename Reader>
    static auto read(const QString& column, const QString& literal, Reader reader)
    {
        // The delete leaves exactly one row for the select below. The literal goes into the SQL as
        // it stands, so callers supply their own quotes: '14:05:09' for a time, but plain NULL or
        // 7.50.
        dbs->local(QStringLiteral("delete from tipos; insert into tipos (%1) values (%2)").arg(column, literal));
        db::Connection local;
        local.settings() = dbs->localSettings();
        db::Query query(QStringLiteral("qryEu"), local);
        query.addSql(QStringLiteral("select %1 from tipos").arg(column));
        query.open();
        // The reader runs while query and connection still exist. Both are destroyed on return, so
        // it must hand back a value and not something that refers to the field.
        return reader(query.fieldByName(column));
    }
    static QString textOf(const QString& column, const QString& literal)
    {
        return read(column, literal, [](const db::Field& field) { return field.asString(); });
    }
    static std::int64_t integerOf(const QString& column, const QString& literal)
    {
        return read(column, literal, [](const db::Field& field) { return field.asInteger(); });
    }
    static QDateTime dateTimeOf(const QString& column, const QString& literal)
    {
        return read(column, literal, [](const db::Field& field) { return field.asDateTime(); });
    }
    // The server's value after the text was assigned to the column and posted.
    static QString written(const QString& column, const QString& text)
    {
        dbs->local(QStringLiteral("delete from tipos"));
        db::Connection local;
        local.settings() = dbs->localSettings();
        db::Query query(QStringLiteral("tblTipos"), local);
        // The condition matches no row, but the open still brings the columns that insert() and
        // fieldByName() need.
        query.addSql(QStringLiteral("select * from tipos where 0 = 1"));
        query.open();
        query.insert();
        // A refused text throws out of this function before the row is stored, which leaves the
        // table empty as the delete made it.
        query.fieldByName(column).setAsString(text);
        query.post();
        // localRows spells a null column as "NULL", which keeps it apart from stored empty text.
        return dbs->localRows(QStringLiteral("select %1 from tipos").arg(column)).value(0);
    }

    static std::unique_ptr<TestDatabases> dbs;
};
std::unique_ptr<TestDatabases> ColumnTypes::dbs;

// The literal is SQL with its quotes, and text is what asString must return for it, both in UTF-8.
struct TextCase {
    const char* name;
    const char* column;
    const char* literal;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase; failures then show the case's name instead of raw bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextOfAColumn : public ColumnTypes, public testing::WithParamInterface<TextCase> {};

TEST_P(TextOfAColumn, UsesTheRegionalForms)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(textOf(QString::fromUtf8(c.column), QString::fromUtf8(c.literal)), QString::fromUtf8(c.text));
}

// Numbers take a decimal comma and lose trailing zeros: 7.50 gives "7,5" and 10.00 gives "10". A
// decimal keeps fifteen significant digits, so 12345678901234567.5 is rounded to
// 1,23456789012346E16, while a bigint keeps all its digits. A date-time at midnight shows its date
// alone, and both NULL and the zero date give empty text. The doubled backslashes in longText
// leave the escapes for the server to interpret.
INSTANTIATE_TEST_SUITE_P(
    Types, TextOfAColumn,
    testing::Values(TextCase{"date", "d", "'2019-06-25'", "25/06/2019"}, TextCase{"zeroDate", "d", "'0000-00-00'", ""},
                    TextCase{"time", "t", "'14:05:09'", "14:05:09"},
                    TextCase{"timePastADay", "t", "'838:59:59'", "838:59:59"},
                    TextCase{"dateTime", "dt", "'2019-06-25 14:05:09'", "25/06/2019 14:05:09"},
                    TextCase{"dateTimeAtMidnight", "dt", "'2019-06-25 00:00:00'", "25/06/2019"},
                    TextCase{"timestamp", "ts", "'2019-06-25 14:05:09'", "25/06/2019 14:05:09"},
                    TextCase{"decimal", "dec2", "7.50", "7,5"}, TextCase{"wholeDecimal", "dec2", "10.00", "10"},
                    TextCase{"negativeDecimal", "dec2", "-0.25", "-0,25"},
                    TextCase{"decimalBeyondFifteenDigits", "big", "12345678901234567.5", "1,23456789012346E16"},
                    TextCase{"double", "dbl", "0.1", "0,1"}, TextCase{"float", "flt", "7.5", "7,5"},
                    TextCase{"integer", "i", "-12", "-12"},
                    TextCase{"bigInteger", "bi", "123456789012345678", "123456789012345678"},
                    TextCase{"text", "vc", "'Ação ª 😀'", "Ação ª 😀"},
                    TextCase{"longText", "tx", "'linha 1\\r\\nlinha 2'", "linha 1\r\nlinha 2"},
                    TextCase{"nullDate", "d", "NULL", ""}, TextCase{"nullNumber", "dec2", "NULL", ""},
                    TextCase{"nullText", "vc", "NULL", ""}),
    support::CaseName());

TEST_F(ColumnTypes, NullReadsAsZeroAndAsThe30thOfDecember1899)
{
    // Built in UTC like the other expected values, so the machine's time zone cannot shift the
    // comparison.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    for (const char* column : {"i", "dec2", "vc"})
        EXPECT_EQ(integerOf(QString::fromLatin1(column), QStringLiteral("NULL")), 0) << column;
    for (const char* column : {"d", "dt", "t", "vc"})
        EXPECT_EQ(dateTimeOf(QString::fromLatin1(column), QStringLiteral("NULL")), zero) << column;
}

TEST_F(ColumnTypes, IntegersAndDateTimesOfValues)
{
    EXPECT_EQ(integerOf(QStringLiteral("i"), QStringLiteral("42")), 42);
    // Blanks before the digits are accepted when text is read as an integer.
    EXPECT_EQ(integerOf(QStringLiteral("vc"), QStringLiteral("' 42'")), 42);
    EXPECT_EQ(dateTimeOf(QStringLiteral("d"), QStringLiteral("'2019-06-25'")),
              QDateTime(QDate(2019, 6, 25), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(dateTimeOf(QStringLiteral("dt"), QStringLiteral("'2019-06-25 14:05:09'")),
              QDateTime(QDate(2019, 6, 25), QTime(14, 5, 9), Qt::UTC));
    // A time has no date of its own, so it is placed on the same day that NULL reads as.
    EXPECT_EQ(dateTimeOf(QStringLiteral("t"), QStringLiteral("'14:05:09'")),
              QDateTime(QDate(1899, 12, 30), QTime(14, 5, 9), Qt::UTC));
    // Text is parsed in the regional day-first form, the one asString produces for a date-time.
    EXPECT_EQ(dateTimeOf(QStringLiteral("vc"), QStringLiteral("'25/06/2019 14:05:09'")),
              QDateTime(QDate(2019, 6, 25), QTime(14, 5, 9), Qt::UTC));
    // Text that is no number throws, whereas NULL quietly reads as 0.
    EXPECT_THROW(integerOf(QStringLiteral("vc"), QStringLiteral("'doze'")), db::Error);
}

// Here text is in the regional form and stored in the server's. An empty stored means empty text
// was kept, which is not the same as nullptr.
struct AssignCase {
    const char* name;
    const char* column;
    const char* text;
    const char* stored; // nullptr: the assignment is refused
};

void PrintTo(const AssignCase& c, std::ostream* out)
{
    *out << c.name;
}

class AssigningText : public ColumnTypes, public testing::WithParamInterface<AssignCase> {};

TEST_P(AssigningText, ConvertsIntoTheColumnsType)
{
    const AssignCase& c = GetParam();
    if (c.stored) {
        EXPECT_EQ(written(QString::fromUtf8(c.column), QString::fromUtf8(c.text)), QString::fromUtf8(c.stored));
    } else {
        EXPECT_THROW(written(QString::fromUtf8(c.column), QString::fromUtf8(c.text)), db::Error);
        // written() emptied the table first, so no rows here means that the refused value was not
        // posted, not even as NULL.
        EXPECT_TRUE(dbs->localRows(QStringLiteral("select * from tipos")).isEmpty());
    }
}

// Day comes before month, so 5/6/2019 is stored as 2019-06-05. Empty text becomes NULL in date and
// number columns but stays empty text in a varchar. The server's own forms, 2019-06-25 and 7.5,
// are refused, and 31/02/2019 is refused rather than carried over into March.
INSTANTIATE_TEST_SUITE_P(Types, AssigningText,
                         testing::Values(AssignCase{"date", "d", "25/06/2019", "2019-06-25"},
                                         AssignCase{"dateWithoutLeadingZeros", "d", "5/6/2019", "2019-06-05"},
                                         AssignCase{"emptyDateIsNull", "d", "", "NULL"},
                                         AssignCase{"time", "t", "14:05:09", "14:05:09"},
                                         AssignCase{"dateTime", "dt", "25/06/2019 14:05:09", "2019-06-25 14:05:09"},
                                         AssignCase{"dateTimeFromADate", "dt", "25/06/2019", "2019-06-25 00:00:00"},
                                         AssignCase{"decimalComma", "dec2", "7,5", "7.50"},
                                         AssignCase{"emptyNumberIsNull", "dec2", "", "NULL"},
                                         AssignCase{"integer", "i", "42", "42"},
                                         AssignCase{"emptyTextStaysText", "vc", "", ""},
                                         AssignCase{"textAsItIs", "vc", "O'Brien \\ \"x\" 😀", "O'Brien \\ \"x\" 😀"},
                                         AssignCase{"impossibleDate", "d", "31/02/2019", nullptr},
                                         AssignCase{"serverFormDate", "d", "2019-06-25", nullptr},
                                         AssignCase{"fullStopDecimal", "dec2", "7.5", nullptr},
                                         AssignCase{"wordsInANumber", "i", "doze", nullptr}),
                         support::CaseName());

TEST_F(ColumnTypes, AssigningADateTimeKeepsWhatTheColumnHolds)
{
    const QDateTime moment(QDate(2019, 6, 25), QTime(14, 5, 9), Qt::UTC);
    dbs->local(QStringLiteral("delete from tipos"));
    db::Connection local;
    local.settings() = dbs->localSettings();
    db::Query query(QStringLiteral("tblTipos"), local);
    query.addSql(QStringLiteral("select * from tipos where 0 = 1"));
    query.open();
    query.insert();
    // The same moment goes into four columns, and each keeps its share: d the date, t the time, dt
    // both, and vc the regional text. A single post then stores them as one row.
    for (const char* column : {"d", "t", "dt", "vc"})
        query.fieldByName(QString::fromLatin1(column)).setAsDateTime(moment);
    query.post();
    // localRows joins the columns of a row with "|".
    EXPECT_EQ(dbs->localRows(QStringLiteral("select d, t, dt, vc from tipos")),
              QStringList{QStringLiteral("2019-06-25|14:05:09|2019-06-25 14:05:09|25/06/2019 14:05:09")});
}

} // namespace
