// The grade publication's statements, line by line.

#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "grades/Notas.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Compares the SQL text built by the grades functions with the exact lines expected, and runs the
// keyed reads and deletes on a test database to judge them by their effect. The row built here
// feeds both tests of the insert; its values stand in the order in which the insert writes its
// fields, and mix accents, decimal commas, an apostrophe, blanks and empty strings so that each
// conversion shows. The tests pass their own escape function, which separates what the builders do
// to a value from what the escape does.
grades::LinhaNota typicalRow()
{
    return {QStringLiteral("COLÉGIO SÃO JOSÉ"),
            QStringLiteral("01.234.567/0001-95"),
            QStringLiteral("351"),
            QString(),
            QStringLiteral("  "),
            QStringLiteral("7"),
            QStringLiteral("ANA D'ÁVILA"),
            QStringLiteral("Educação Física"),
            QStringLiteral("7,5"),
            QStringLiteral("10"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("8,25"),
            QString(),
            QStringLiteral("0"),
            QStringLiteral("APROVADO"),
            QStringLiteral("1º ANO A"),
            QStringLiteral("manhã"),
            QStringLiteral("2019"),
            QStringLiteral("20190412"),
            QStringLiteral("20190620"),
            QStringLiteral("18991230"),
            QStringLiteral("20191120"),
            QStringLiteral("20191215"),
            QStringLiteral("18991230"),
            QString()};
}

TEST(GradeStatements, TheExtractionQuotesTheYear)
{
    const QStringList sql = grades::sqlExtracao(QStringLiteral("2019"));
    // The lines are checked by index up to 18, so a list of another size has to end the test here.
    ASSERT_EQ(sql.size(), 19);
    EXPECT_EQ(sql[10], QStringLiteral(" and cadmatricula.periodoletivo='2019'"));
    EXPECT_EQ(sql[12], QStringLiteral(" and notas.codperiodo='2019'"));
    EXPECT_EQ(sql[16],
              QStringLiteral(
                  " and (length(trim(IMEIPai))>5 or length(trim(IMEIMae))>5 or length(trim(IMEIResponsavel))>5)"));
    EXPECT_EQ(sql[18], QStringLiteral(" order by cadturmas.turma,cadcliente.codcli"));
    // The CNPJ goes in unquoted, with its leading zero, so the server reads it as a number rather
    // than as text.
    EXPECT_EQ(grades::sqlDelete(QStringLiteral("01234567000195")),
              QStringLiteral("delete from notas where cnpj=01234567000195"));
    // Qt's own formatting is the measure, including for a year of three digits, one of five, and
    // an invalid date, for which Qt gives an empty string.
    for (const QDate& date : {QDate(2019, 4, 12), QDate(1899, 12, 30), QDate(999, 1, 2), QDate(10000, 1, 1), QDate()})
        EXPECT_EQ(grades::dataNumerica(date), date.toString(QStringLiteral("yyyyMMdd")))
            << date.toString(Qt::ISODate).toStdString();
    // A date written out in full pins the format itself, independently of what Qt returns.
    EXPECT_EQ(grades::dataNumerica(QDate(2019, 4, 12)), QStringLiteral("20190412"));
}

// The statements that read and delete the school's rows by key, which no
// rule writes out, judged by what they do on a cloud whose key column has a
// backquote in its name: they read the keys of the school's rows, its CNPJ
// with or without its leading zero, and delete only those of the school
// whose keys they name.
TEST(GradeStatementsOnTheCloud, TheKeyedOnesReadAndDeleteOnlyTheSchoolsRowsOfTheKeysGiven)
{
    support::TestDatabases dbs;
    // Inside a quoted name a backquote is written twice, so this column is really called i`d. Keys
    // 7, 12, 13 and 14 are the school's, under '0123' or '123'; 20 and 21 have a CNPJ that only
    // resembles it and must never be touched.
    dbs.cloud(QStringLiteral("alter table notas change id `i``d` bigint not null auto_increment;"
                             "insert into notas (`i``d`, cnpj, cliente) values (7, '0123', 'A'), (12, '123', 'B'),"
                             " (13, '0123', 'C'), (14, '0123', 'D'), (20, '1230', 'OUTRA'), (21, '01234', 'OUTRA')"));
    db::Connection nuvem;
    nuvem.settings() = dbs.cloudSettings();
    QStringList keys;
    // The function takes the plain column name and has to double the backquote itself.
    const db::ResultSet read = nuvem.query(grades::sqlChavesDaEscola(QStringLiteral("i`d"), QStringLiteral("0123")));
    for (std::size_t row = 0; row < read.rowCount(); ++row)
        keys << QString::fromUtf8(read.value(row, 0)->toByteArray());
    // The keys are sorted here as text, which puts 7 after 14 and makes the comparison independent
    // of the order the server returned them in.
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("7")}));

    // The database orders these by the numeric column, unlike the text sort above.
    const auto left = [&dbs] { return dbs.cloudRows(QStringLiteral("select `i``d` from notas order by 1")); };
    // A key of another school among them deletes nothing of that school.
    EXPECT_EQ(nuvem.execute(
                  grades::sqlDeletePorChaves(QStringLiteral("i`d"), QStringLiteral("0123"),
                                             {QStringLiteral("'7'"), QStringLiteral("'12'"), QStringLiteral("'20'")})),
              2u);
    EXPECT_EQ(left(),
              (QStringList{QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("20"), QStringLiteral("21")}));
    // The variant for primary keys must keep to the school as well: 13 goes, 21 stays because its
    // CNPJ is '01234', and 14 stays because it was not named.
    EXPECT_EQ(nuvem.execute(grades::sqlDeletePorChavesPrimarias(QStringLiteral("i`d"), QStringLiteral("0123"),
                                                                {QStringLiteral("'13'"), QStringLiteral("'21'")})),
              1u);
    EXPECT_EQ(left(), (QStringList{QStringLiteral("14"), QStringLiteral("20"), QStringLiteral("21")}));
}

// A key read from the cloud goes back as it came: bytes as bytes, text as
// text, whatever either holds.
TEST(GradeStatements, KeysGoBackAsTheyCame)
{
    // A small escape that only puts a backslash before a quote, enough to show whether it was
    // applied.
    const auto escape = [](const QString& value) {
        return QString(value).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    };
    // The length is given because the first byte is zero and a view of the bare literal would end
    // there. With true the key becomes a hexadecimal literal, so its quote and backslash bytes
    // need no escape and bytes that are not valid text survive.
    EXPECT_EQ(grades::literalDeChave(QByteArrayView("\x00\x27\x5c\xff\xc3", 5), true, escape),
              QStringLiteral("X'00275cffc3'"));
    // An empty key of bytes still gives a complete literal.
    EXPECT_EQ(grades::literalDeChave(QByteArrayView(""), true, escape), QStringLiteral("X''"));
    // A key of digits is quoted like other text.
    EXPECT_EQ(grades::literalDeChave(QByteArrayView("12"), false, escape), QStringLiteral("'12'"));
    // The quote goes through the escape, while the accented letter stays, unlike in the values of
    // the insert, which lose their accents.
    EXPECT_EQ(grades::literalDeChave(QByteArrayView("d'á"), false, escape), QStringLiteral("'d\\'á'"));
}

TEST(GradeStatements, TheInsertLineByLine)
{
    // An escape that changes nothing leaves only the builder's own changes to be seen.
    const auto asIs = [](const QString& value) { return value; };
    // The 26 values follow the opening line, 27 lines in all, and only the first value has "set"
    // in place of a comma. The apostrophe in D'ÁVILA becomes a space, and so does the º of "1º ANO
    // A", which leaves two spaces in a row. "7,5" becomes 7.5 and the CNPJ keeps only its digits,
    // while the two blanks of imeiResponsavel stay. An empty value gives '' in a quoted field, but
    // zeros in ordemboletim, which has no quotes.
    EXPECT_EQ(grades::sqlInsert(typicalRow(), asIs), (QStringList{QStringLiteral("insert into notas "),
                                                                  QStringLiteral(" set fantasia='COLEGIO SAO JOSE'"),
                                                                  QStringLiteral(",  cnpj='01234567000195'"),
                                                                  QStringLiteral(",  imeiPai='351'"),
                                                                  QStringLiteral(",  imeiMae=''"),
                                                                  QStringLiteral(",  imeiResponsavel='  '"),
                                                                  QStringLiteral(",  codcli='7'"),
                                                                  QStringLiteral(",  cliente='ANA D AVILA'"),
                                                                  QStringLiteral(",  disciplina='Educacao Fisica'"),
                                                                  QStringLiteral(",  m1='7.5'"),
                                                                  QStringLiteral(",  m2='10'"),
                                                                  QStringLiteral(",  m3='0'"),
                                                                  QStringLiteral(",  m4='0'"),
                                                                  QStringLiteral(",  media='8.25'"),
                                                                  QStringLiteral(",  premio=''"),
                                                                  QStringLiteral(",  recuperacao='0'"),
                                                                  QStringLiteral(",  situacao='APROVADO'"),
                                                                  QStringLiteral(",  turma='1  ANO A'"),
                                                                  QStringLiteral(",  turno='MANHA'"),
                                                                  QStringLiteral(",  codperiodo='2019'"),
                                                                  QStringLiteral(",  DtDigBimestre1=20190412"),
                                                                  QStringLiteral(",  DtDigBimestre2=20190620"),
                                                                  QStringLiteral(",  DtDigBimestre3=18991230"),
                                                                  QStringLiteral(",  DtDigBimestre4=20191120"),
                                                                  QStringLiteral(",  DtDigResultadoFinal=20191215"),
                                                                  QStringLiteral(",  DtLimDigPremio=18991230"),
                                                                  QStringLiteral(",  ordemboletim=00000000000")}));
}

TEST(GradeStatements, EveryQuotedValueGoesThroughTheEscape)
{
    // The marks < and > show where the escape was applied.
    const QStringList sql = grades::sqlInsert(typicalRow(),
                                              [](const QString& value) { return QStringLiteral("<%1>").arg(value); });
    for (int line = 1; line <= 19; ++line)
        EXPECT_TRUE(sql[line].endsWith(QLatin1String(">'"))) << sql[line].toStdString();
    // The six dates and ordemboletim are written without quotes, so the escape must not appear in
    // them.
    for (int line = 20; line <= 26; ++line)
        EXPECT_FALSE(sql[line].contains(QLatin1Char('<'))) << sql[line].toStdString();
}

} // namespace
