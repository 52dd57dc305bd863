// The number of the CNPJ that the cloud's index script keeps beside cnpj
// (peraluz_cnpj_numero): the school's rows found through it are exactly
// those the server finds by comparing cnpj with the number, whatever another
// program wrote in cnpj, and no value of cnpj makes the column refuse a row,
// in any sql_mode.

#include "AndamentoGravado.h"
#include "ScriptDaNuvem.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "grades/Notas.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>

#include <ostream>
#include <vector>

namespace {

// A value of cnpj as another program may have written it, as SQL (so that
// control characters and bytes of any kind can be written).
struct Forma {
    // Placed unquoted into the statements, so the text must be a complete SQL expression with its
    // own quotes, or NULL.
    const char* sql;
};

// The list covers what decides how a text reads as a number: leading zeros, blanks and control
// characters, signs, decimals, exponents, and trailing text. For example, '1234567800019e1' and
// '123456780001900e-1' are both worth 12345678000190, while '12.345.678/0001-90' reads only as far
// as 12.345. '12345678000190.0001' tests precision: doubles of this size lie about 0.002 apart, so
// it cannot be told from the whole number. REPEAT('9', 400) and '1e999' exceed the range of a
// double.
const std::vector<Forma>& formas()
{
    static const std::vector<Forma> todas{
        {"'12345678000190'"},
        {"'012345678000190'"},
        {"'0000000000000000000000000000000000000000000012345678000190'"},
        {"' 12345678000190'"},
        {"'12345678000190 '"},
        {"CONCAT(CHAR(9), '12345678000190')"},
        {"CONCAT(CHAR(10), CHAR(11), CHAR(12), CHAR(13), ' 12345678000190')"},
        {"CONCAT(CONVERT(X'C2A0' USING utf8mb4), '12345678000190')"},
        {"CONCAT(CONVERT(X'E28083' USING utf8mb4), '12345678000190')"},
        {"'+12345678000190'"},
        {"'-12345678000190'"},
        {"'12345678000190abc'"},
        {"'12345678000190.'"},
        {"'12345678000190.0'"},
        {"'12345678000190.0001'"},
        {"'12345678000190.000000000000000000000000000000000001'"},
        {"'1.2345678000190e13'"},
        {"'1234567800019e1'"},
        {"'123456780001900e-1'"},
        {"'1234567800019E+1'"},
        {"'12345678000190e0'"},
        {"'12345678000190e00'"},
        {"'1.2345678000190e0013'"},
        {"'  +0012345678000190.000e0xyz'"},
        {"'12.345.678/0001-90'"},
        {"'12345678/0001-90'"},
        {"CONCAT('12345678000190', CHAR(0))"},
        {"'1e999'"},
        {"'1e-400'"},
        {"REPEAT('9', 400)"},
        {"CONCAT('12345678000190', REPEAT('0', 300), 'e-300')"},
        {"'0x1F'"},
        {"'1e'"},
        {"'1e+'"},
        {"'.5'"},
        {"'-'"},
        {"'+'"},
        {"'.'"},
        {"'--12345678000190'"},
        {"'+-12345678000190'"},
        {"'1_000'"},
        {"'abc'"},
        {"'CNPJ 12345678000190'"},
        {"''"},
        {"'   '"},
        {"'1234567000195'"},
        {"'01234567000195'"},
        {"'1.234567000195e12'"},
        {"'-1'"},
        {"'0'"},
        {"'5'"},
        {"'-0'"},
        {"CONCAT(CONVERT(X'EFBC91' USING utf8mb4), '2345678000190')"},
        {"NULL"},
    };
    return todas;
}

// The CNPJs asked for: schools with and without a leading zero, and small
// numbers that short or odd values hold.
const std::vector<const char*> numeros{"12345678000190", "01234567000195", "1234567000195", "5", "1"};

struct Modo {
    // Goes as it is into SET SESSION sql_mode; empty turns every mode off.
    const char* name;
    const char* sqlMode;
};

void PrintTo(const Modo& c, std::ostream* out)
{
    *out << c.name;
}

class NumeroDoCnpj : public testing::TestWithParam<Modo> {
protected:
    // The order matters: the column is widened before the script builds on it, and the mode is set
    // last, on the connection the test writes with. A failed assertion here keeps the test body
    // from running.
    void SetUp() override
    {
        // Room for the long forms: the column's own length would refuse them.
        dbs.cloud(QStringLiteral("ALTER TABLE notas MODIFY cnpj VARCHAR(500)"));
        // PERALUZ_SOURCE_DIR is a string literal joined to the path when compiling, so the script
        // run is the one in the source tree.
        const auto [code, output] = support::runCloudScript(dbs.cloudSettings(),
                                                            QStringLiteral(PERALUZ_SOURCE_DIR
                                                                           "/packaging/cloud/indices.sql"));
        ASSERT_EQ(code, 0) << output.toStdString();
        nuvem.settings() = dbs.cloudSettings();
        nuvem.connect();
        // Holds for this session only, so the rows have to be written through nuvem for the mode
        // to apply to them.
        nuvem.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(GetParam().sqlMode)));
    }

    // Ordered ids make two conditions comparable: the lists are equal exactly when both find the
    // same rows.
    QStringList ids(const QString& condicao)
    {
        const db::ResultSet linhas = nuvem.query(
            QStringLiteral("SELECT id FROM notas WHERE %1 ORDER BY id").arg(condicao));
        QStringList lista;
        for (std::size_t linha = 0; linha < linhas.rowCount(); ++linha)
            lista << linhas.text(linha, 0);
        return lista;
    }

    // Declared before nuvem and therefore destroyed after it, so the connection goes away before
    // the databases it uses.
    support::TestDatabases dbs;
    db::Connection nuvem;
};

TEST_P(NumeroDoCnpj, NoValueIsRefusedAndTheColumnFindsWhatTheServersComparisonFinds)
{
    // First writes every form, then compares. Each form is tried twice, by insert and by update,
    // because a value computed beside cnpj has to be accepted both for a new row and for a changed
    // one.
    for (const Forma& forma : formas()) {
        SCOPED_TRACE(forma.sql);
        // Written by another program, in this session's sql_mode: a new row,
        // and an existing row changed to it.
        try {
            nuvem.execute(QStringLiteral("INSERT INTO notas (cnpj, cliente) VALUES (%1, 'OUTRO PROGRAMA')")
                              .arg(QLatin1String(forma.sql)));
            nuvem.execute(QStringLiteral("INSERT INTO notas (cnpj, cliente) VALUES ('1', 'MUDADA')"));
            // LAST_INSERT_ID() belongs to the session, so it names the 'MUDADA' row inserted just
            // before on this same connection.
            nuvem.execute(
                QStringLiteral("UPDATE notas SET cnpj = %1 WHERE id = LAST_INSERT_ID()").arg(QLatin1String(forma.sql)));
        } catch (const db::Error& error) {
            // Records the refusal and goes on, so one run reports each form that the column does
            // not accept.
            ADD_FAILURE() << error.message().toStdString();
        }
    }
    for (const char* numero : numeros) {
        SCOPED_TRACE(numero);
        const QString digitos = QLatin1String(numero);
        // Neither list is written out here: the server's own numeric comparison is the reference
        // and the search through the column must agree with it over the whole table.
        EXPECT_EQ(ids(grades::condicaoDaEscola(digitos, grades::Busca::PelaColuna)),
                  ids(grades::condicaoDaEscola(digitos, grades::Busca::PorNumero)));
    }
    // Each form on its own, so that a failure names it.
    for (const Forma& forma : formas()) {
        SCOPED_TRACE(forma.sql);
        for (const char* numero : numeros) {
            // <=> also matches NULL with NULL; with a plain = the rows of the NULL form would
            // never be selected.
            const QString condicao = QStringLiteral("cnpj <=> %1 AND ").arg(QLatin1String(forma.sql));
            EXPECT_EQ(ids(condicao + grades::condicaoDaEscola(QLatin1String(numero), grades::Busca::PelaColuna)),
                      ids(condicao + grades::condicaoDaEscola(QLatin1String(numero), grades::Busca::PorNumero)))
                << numero;
        }
    }
}

// Strict modes turn into errors what the lenient one lets pass with a warning, such as a bad
// conversion or an overflow while writing. The third mode also changes how backslashes and double
// quotes are read; the forms use neither, so they mean the same in all three.
INSTANTIATE_TEST_SUITE_P(
    Modos, NumeroDoCnpj,
    testing::Values(Modo{"lenient", ""},
                    Modo{"strict", "STRICT_ALL_TABLES,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ZERO_DATE"},
                    Modo{"strictWithoutBackslashEscapes", "STRICT_ALL_TABLES,NO_BACKSLASH_ESCAPES,ANSI_QUOTES"}),
    support::CaseName());

// A full publication with the script's column deletes the rows the number
// finds, as without it, and leaves every other school's.
struct ComScript {
    const char* name;
    bool script;
};

void PrintTo(const ComScript& c, std::ostream* out)
{
    *out << c.name;
}

// Holds no state of its own: the test builds its databases and connections in its body.
class PublicacaoPeloNumero : public testing::TestWithParam<ComScript> {};

TEST_P(PublicacaoPeloNumero, DeletesTheRowsOfTheSchoolInAnyFormAndNoOtherSchools)
{
    support::TestDatabases dbs;
    const int year = QDate::currentDate().year();
    dbs.local(QStringLiteral(
                  "insert into cadempresa (fantasia, cnpj) values ('COLÉGIO', '01.234.567/0001-95');"
                  "insert into cadparametos (DtDigBimestre1) values ('%1-04-12');"
                  "insert into cadturmas values (1, '1º ANO A', 'manhã', %1);"
                  "insert into caddisciplina values (1, 'Física', 1);"
                  "insert into cadcliente (codcli, cliente, IMEIPai) values (1, 'ANA', '351111');"
                  "insert into cadmatricula (codcli, periodoletivo, codturma, status) values (1, %1, 1, 'cursando');"
                  "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values (1, 1, 1, %1, 7)")
                  .arg(year));
    // Run before the cloud's rows are inserted, so in this case they are written with the column
    // already in place.
    if (GetParam().script) {
        const auto [code, output] = support::runCloudScript(dbs.cloudSettings(),
                                                            QStringLiteral(PERALUZ_SOURCE_DIR
                                                                           "/packaging/cloud/indices.sql"));
        ASSERT_EQ(code, 0) << output.toStdString();
    }
    // The first five keys all read as 1234567000195, with a zero or blank in front, text behind or
    // an exponent, and must go. The formatted one stays because as a number it ends at its second
    // point, 1.234; the empty one is worth 0 and NULL equals nothing.
    dbs.cloud(QStringLiteral(
        "insert into notas (cnpj, cliente) values ('01234567000195', 'ANTIGA'), ('1234567000195', 'SEM ZERO'),"
        " (' 01234567000195', 'COM BRANCO'), ('1234567000195 abc', 'COM RESTO'), ('1.234567000195e12', 'EXPOENTE'),"
        " ('98765432000110', 'OUTRA ESCOLA'), ('01.234.567/0001-95', 'FORMATADO'), ('', 'VAZIO'), (NULL, 'NULO')"));
    db::Connection local;
    db::Connection nuvem;
    local.settings() = dbs.localSettings();
    nuvem.settings() = dbs.cloudSettings();
    local.connect();
    nuvem.connect();
    support::AndamentoGravado andamento;
    // Nothing here says whether the script was run, so the publication gets the same call in both
    // cases and must leave the same rows.
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    try {
        publicacao.executar(QString::number(year));
    } catch (const db::Error& error) {
        // An error is caught to show its message, and the test ends before the rows are compared.
        FAIL() << error.message().toStdString();
    }
    // Survivors keep their ids and so their order, and ANA, inserted by this run, comes last.
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cliente from notas order by id")),
              (QStringList{QStringLiteral("OUTRA ESCOLA"), QStringLiteral("FORMATADO"), QStringLiteral("VAZIO"),
                           QStringLiteral("NULO"), QStringLiteral("ANA")}));
}

// Both cases share one expected result, which is how the column is shown to change nothing about
// which rows are deleted.
INSTANTIATE_TEST_SUITE_P(Nuvens, PublicacaoPeloNumero,
                         testing::Values(ComScript{"withoutTheIndexScript", false},
                                         ComScript{"withTheIndexScript", true}),
                         support::CaseName());

} // namespace
