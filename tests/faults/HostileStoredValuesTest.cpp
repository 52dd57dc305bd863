// Hostile values the window reads from the databases: the grade
// publication's school, class, subject and student values, the school's CNPJ,
// and the IMEI assignment's devices. Each value must give the right result or
// a clear error, and must never change a statement.

#include "HostileSupport.h"

#include "text/Normalizacao.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using namespace hostile;

// Sends the grades twice from a school whose texts hold the hostile value, beside a plain student,
// codcli 7. The first run goes through whole. In the second a trigger refuses the plain row, so
// the hostile row has to arrive by a statement of its own. The cloud's rows are compared after
// each run, and the statements that carried them at the end.
TEST_P(HostileInput, TheGradesCarryTheSchoolsValuesNormalised)
{
    // codcli is a number in the test schema; here it is text like the rest,
    // as long as a key can be (the long value's first 255 characters).
    const QString codcli = value().left(255);
    // This goes in as the father's IMEI. Unlike the names, it is expected in the cloud exactly as
    // stored, with no normalising.
    const QString slot = slotHolding(value());
    // The columns are widened first, so that a long value is neither cut nor refused by the schema
    // before the program reads it. codcli stays a varchar because MySQL cannot index a whole text
    // column without a prefix length.
    dbs.local(QStringLiteral(
        "alter table cadempresa modify fantasia mediumtext;"
        "alter table cadcliente modify codcli varchar(255) not null, modify cliente mediumtext not null, modify IMEIPai mediumtext;"
        "alter table cadmatricula modify codcli varchar(255) not null;"
        "alter table notas modify codcli varchar(255) not null, modify premio mediumtext, modify situacao mediumtext;"
        "alter table caddisciplina modify disciplina mediumtext not null;"
        "alter table cadturmas modify turma mediumtext not null, modify turno mediumtext"));
    // The year is put in first, while the text still holds nothing but the placeholders. The three
    // hostile texts then go in together by one call of arg, which does not look again inside what
    // it has inserted. With one call for each, a value containing "%3" would be taken for a
    // placeholder and the statement would be spoilt.
    dbs.local(QStringLiteral(
                  "insert into cadempresa (fantasia, cnpj) values (%2, '01.234.567/0001-95');"
                  "insert into cadparametos (DtDigBimestre1) values ('%1-04-12');"
                  "insert into cadturmas values (1, %2, %2, %1), (2, '5º ANO B', 'tarde', %1);"
                  "insert into caddisciplina values (1, %2, 1), (2, 'Matemática', 2);"
                  "insert into cadcliente (codcli, cliente, IMEIPai) values (%3, %2, %4), ('7', 'BRUNO', '351777');"
                  "insert into cadmatricula (codcli, periodoletivo, codturma) values (%3, %1, 1), ('7', %1, 2);"
                  "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, media, premio, situacao) values"
                  " (%3, 1, 1, %1, 7.5, 7.5, %2, %2), ('7', 2, 2, %1, 6, 6, NULL, 'APROVADO')")
                  .arg(year)
                  .arg(sqlText(value()), sqlText(codcli), sqlText(slot)));
    // The school already has two old rows, one under its CNPJ with the leading zero and one
    // without it. Both must be gone after the publication. The rows under 98765432000110 and 0
    // belong to others and must outlive both runs.
    dbs.cloud(QStringLiteral(
        "alter table notas modify fantasia mediumtext, modify imeiPai mediumtext, modify codcli mediumtext,"
        " modify cliente mediumtext, modify disciplina mediumtext, modify premio mediumtext, modify situacao mediumtext,"
        " modify turma mediumtext, modify turno mediumtext;"
        "insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'), ('0', 'CHAVE ZERO'),"
        " ('01234567000195', 'ANTIGA 1'), ('1234567000195', 'ANTIGA 2')"));
    openWindow();

    // The answer is set before the call because the window asks its question inside enviarNotas.
    dialogs.answer(true);
    janela().enviarNotas();

    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                          QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
    EXPECT_EQ(janela().erros(), QString());
    // The expected text comes from the program's own normalising, so the two checks after it pin
    // down what matters to a statement: no apostrophe is left, and the number of backslashes is
    // the same as before.
    const QString normalised = text::RetiraAcentuacao(value());
    EXPECT_FALSE(normalised.contains(QLatin1Char('\'')));
    EXPECT_EQ(normalised.count(QLatin1Char('\\')), value().count(QLatin1Char('\\')));

    // The pattern matches the CNPJ with or without its leading zero, so an old row left under
    // either spelling would show up as an extra row.
    const QString published = QStringLiteral(
        "select codcli, fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, cliente, disciplina, premio, situacao, turma, turno,"
        " m1, media, codperiodo, ordemboletim from notas where cnpj like '%1234567000195' order by id");
    // In the order of the select above. The codcli and the IMEI are expected raw, the other texts
    // normalised, and turno in capitals as well. The mother's and the guardian's IMEI were never
    // filled in, so they are expected empty. The mark 7.5 comes back as 7.50.
    const QStringList expected{codcli,
                               normalised,
                               QStringLiteral("01234567000195"),
                               slot,
                               QString(),
                               QString(),
                               normalised,
                               normalised,
                               normalised,
                               normalised,
                               normalised,
                               upperAZ(normalised),
                               QStringLiteral("7.50"),
                               QStringLiteral("7.50"),
                               QString::number(year),
                               QStringLiteral("1")};
    // The names repeat the order of the select and serve to tell which column failed. A column
    // added to the select needs its place here and in the expected list too.
    const auto expectHostileRow = [&expected](const db::Row& row) {
        static const char* const columns[] = {"codcli",  "fantasia",        "cnpj",       "imeiPai",
                                              "imeiMae", "imeiResponsavel", "cliente",    "disciplina",
                                              "premio",  "situacao",        "turma",      "turno",
                                              "m1",      "media",           "codperiodo", "ordemboletim"};
        for (std::size_t column = 0; column < std::size(columns); ++column)
            EXPECT_TRUE(sameBytes(row[column], expected[static_cast<qsizetype>(column)])) << columns[column];
    };
    const std::vector<db::Row> others{{QByteArray("98765432000110"), QByteArray("OUTRA ESCOLA")},
                                      {QByteArray("0"), QByteArray("CHAVE ZERO")}};
    // The exact complement of the pattern above, so that each row with a CNPJ falls under one
    // query or the other.
    const QString otherSchools = QStringLiteral(
        "select cnpj, cliente from notas where cnpj not like '%1234567000195' order by id");

    std::vector<db::Row> rows = cloudRows(published);
    ASSERT_EQ(rows.size(), 2u);
    // The order in which the two students are sent is not part of the test, so the plain row is
    // recognised by its codcli.
    const bool hostileFirst = rows[0][0] != QByteArray("7");
    expectHostileRow(rows[hostileFirst ? 0 : 1]);
    const db::Row& plain = rows[hostileFirst ? 1 : 0];
    EXPECT_EQ(plain[0], QByteArray("7"));
    // The school's name is shared by its students, so the plain row carries the hostile value too,
    // in this one column.
    EXPECT_TRUE(sameBytes(plain[1], normalised));
    EXPECT_EQ(plain[3], QByteArray("351777"));
    EXPECT_EQ(plain[6], QByteArray("BRUNO"));
    // The class was stored as "5º ANO B": the ordinal sign turns into a space and the space after
    // it stays, hence two.
    EXPECT_EQ(plain[10], QByteArray("5  ANO B"));
    EXPECT_EQ(plain[11], QByteArray("TARDE"));
    EXPECT_EQ(cloudRows(otherSchools), others);

    // Once more with the plain row refused by the cloud: the statement of
    // many rows is turned down and each row goes again in one of its own.
    // The record of the first publication is forgotten, so that every row
    // goes again.
    dbs.local(QStringLiteral("delete from peraluz_notas_nuvem"));
    // The trigger takes its text from the list, so the recorded statement and the one the cloud
    // runs are the same.
    triggered << QStringLiteral("signal sqlstate '45000' set message_text = 'recusado'");
    // One failing row makes the server turn down the whole insert it belongs to, the hostile row
    // included.
    dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on notas for each row"
                                      " begin if new.codcli = '7' then %1; end if; end")
                           .arg(triggered.last()));
    // Without this the dialogs of the first run would be compared again with those of the second.
    dialogs.shown.clear();
    dialogs.answer(true);
    janela().enviarNotas();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                          QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
    // A refused row does not turn the run into a failure: the closing dialog is the same, and the
    // refusal shows in this count and in the error text, which names the student.
    EXPECT_EQ(window->notasRecusadas(), 1);
    EXPECT_TRUE(janela().erros().contains(QStringLiteral(",  codcli='7'\n")));
    rows = cloudRows(published);
    // The plain row of the first run is gone as well: the school's rows were deleted before the
    // new ones went in, and its replacement was refused.
    ASSERT_EQ(rows.size(), 1u);
    expectHostileRow(rows[0]);
    EXPECT_EQ(cloudRows(otherSchools), others);

    const std::vector<Dissected> statements = expectStatementsUnchanged(
        {QStringLiteral("delete"), QStringLiteral("insert")}, {normalised, codcli, slot, upperAZ(normalised)});
    // Both ways of writing the row carried the value whole: the statement of
    // many rows, with the plain row beside it, and the row on its own.
    for (const bool withThePlainRow : {true, false}) {
        // The father's IMEI 351777 occurs in the plain row alone, so its presence tells the
        // statement of many rows from the one with a single row. The hostile row holds the
        // normalised value in six columns (fantasia, cliente, disciplina, premio, situacao,
        // turma), which satisfies the minimum of five.
        EXPECT_TRUE(std::any_of(statements.cbegin(), statements.cend(),
                                [&](const Dissected& statement) {
                                    // Counts whole literals equal to the given bytes, so a value
                                    // that was cut or altered on the way does not count.
                                    const auto holds = [&statement](const QByteArray& literal) {
                                        return std::count(statement.literals.cbegin(), statement.literals.cend(),
                                                          literal);
                                    };
                                    return QString::fromUtf8(statement.skeleton)
                                               .trimmed()
                                               .startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
                                        && holds(normalised.toUtf8()) >= 5 && holds(slot.toUtf8()) >= 1
                                        && (holds(QByteArrayLiteral("351777")) > 0) == withThePlainRow;
                                }))
            << "no insert with the value " << (withThePlainRow ? "and the plain row" : "alone");
    }
    expectOnlyChanged({cloudTable("notas")});
}

// Stores the hostile value as the school's CNPJ. Where its digits include one other than zero,
// they become the key of the published row. Otherwise the window warns and sends nothing.
TEST_P(HostileInput, TheSchoolsCnpjKeysTheGradesByItsDigitsOnly)
{
    // Although %2 comes first in the text, arg fills the lowest number first: the year goes to %1,
    // and the hostile value is inserted last, so nothing searches it for placeholders.
    dbs.local(
        QStringLiteral(
            "alter table cadempresa modify cnpj mediumtext;"
            "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', %2);"
            "insert into cadparametos (DtDigBimestre1) values ('%1-04-12');"
            "insert into cadturmas values (1, '1º ANO A', 'manhã', %1);"
            "insert into caddisciplina values (1, 'Matemática', 1);"
            "insert into cadcliente (codcli, cliente, IMEIPai) values (1, 'ANA', '351111');"
            "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1);"
            "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, media) values (1, 1, 1, %1, 8, 8)")
            .arg(year)
            .arg(sqlText(value())));
    // The row under 0 would be the one at risk if a CNPJ of zeros were ever used as a key.
    dbs.cloud(QStringLiteral(
        "insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'), ('0', 'CHAVE ZERO')"));
    openWindow();

    dialogs.answer(true);
    janela().enviarNotas();

    // Compares with the ASCII digits rather than asking QChar::isDigit, which also accepts the
    // digits of other scripts. For example, "01.234.567/0001-95" gives 01234567000195, leading
    // zero kept.
    QString digits;
    for (const QChar c : value()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    const std::vector<db::Row> others{{QByteArray("98765432000110"), QByteArray("OUTRA ESCOLA")},
                                      {QByteArray("0"), QByteArray("CHAVE ZERO")}};
    // Holds for zeros alone and for no digits at all: "0-0" gives 2 == 2 and an empty text 0 == 0,
    // while "10" gives 1 against 2 and takes the other branch.
    if (digits.count(QLatin1Char('0')) == digits.size()) {
        EXPECT_EQ(
            dialogs.shown,
            (QStringList{
                QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                QStringLiteral(
                    "warn|Atenção|O CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros: as notas não foram enviadas.")}));
        EXPECT_EQ(cloudRows(QStringLiteral("select cnpj, cliente from notas order by id")), others);
        // Empty lists, since in this case the run is expected to write nothing.
        expectStatementsUnchanged({}, {});
        expectOnlyChanged({});
    } else {
        EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                              QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
        // The new row comes last because the query orders by id and the others were inserted
        // before it.
        std::vector<db::Row> expected = others;
        expected.push_back({digits.toUtf8(), QByteArray("ANA")});
        EXPECT_EQ(cloudRows(QStringLiteral("select cnpj, cliente from notas order by id")), expected);
        expectStatementsUnchanged({QStringLiteral("delete"), QStringLiteral("insert")}, {digits});
        expectOnlyChanged({cloudTable("notas")});
    }
}

// Gives the students the IMEI of the device whose phone matches their parent's, with the hostile
// value as one device's IMEI, as another's phone and as the name of the person responsible. The
// IMEI must reach the student's record byte for byte.
TEST_P(HostileInput, TheImeiAssignmentWritesTheDevicesImeiUnchanged)
{
    // The same text is stored as the device's IMEI and later expected in the student's record.
    const QString slot = slotHolding(value());
    // Ana matches a device by her father's phone, Bruno by his mother's, and Caio's two numbers
    // belong to no ordinary device here. That covers both slots and the case where nothing is to
    // be written.
    dbs.local(
        QStringLiteral(
            "alter table cadcliente modify IMEIPai mediumtext;"
            "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
            "insert into cadcliente (codcli, cliente, telpai, telmae) values (1, 'ANA', '98765-4321', NULL),"
            " (2, 'BRUNO', NULL, '2222-2222'), (3, 'CAIO', '3333-3333', '4444-4444');"
            "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1), (2, %1, 1), (3, %1, 1)")
            .arg(year));
    // The device with the value as its IMEI, one with an ordinary IMEI, and
    // one with the value as its phone: its key is the value's digits.
    dbs.cloud(
        QStringLiteral(
            "alter table cadaparelho modify imei mediumtext, modify tel mediumtext, modify responsavel mediumtext;"
            "insert into cadaparelho (codaparelho, imei, tel, responsavel) values (1, %1, '(91) 98765-4321', %2),"
            " (2, '352222222222222', '2222-2222', 'MAE'), (3, '353333333333333', %2, %2)")
            .arg(sqlText(slot), sqlText(value())));
    openWindow();

    dialogs.answer(true);
    janela().aplicarTelefones();

    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("ask|Atenção|Aplicar esse IMEI no cadastro de todos os alunos?"),
                           QStringLiteral("inform|Atenção|Processo realizado com sucesso")}));
    const std::vector<db::Row> guardians = localRows(
        QStringLiteral("select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli"));
    ASSERT_EQ(guardians.size(), 3u);
    // Ana's number is stored without the area code and the device's with (91) before it, and they
    // still match.
    EXPECT_TRUE(sameBytes(guardians[0][1], slot));
    EXPECT_EQ(guardians[0][2], db::Cell());
    EXPECT_EQ(guardians[1], (db::Row{QByteArray("2"), db::Cell(), QByteArray("352222222222222"), db::Cell()}));
    // An empty cell is a NULL: a student without a matching device keeps NULL in the three slots,
    // not an empty text.
    EXPECT_EQ(guardians[2], (db::Row{QByteArray("3"), db::Cell(), db::Cell(), db::Cell()}));
    // Nothing but those two slots changed.
    EXPECT_EQ(localRows(QStringLiteral("select codcli, cliente, telpai, telmae from cadcliente order by codcli")),
              (std::vector<db::Row>{{QByteArray("1"), QByteArray("ANA"), QByteArray("98765-4321"), db::Cell()},
                                    {QByteArray("2"), QByteArray("BRUNO"), db::Cell(), QByteArray("2222-2222")},
                                    {QByteArray("3"), QByteArray("CAIO"), QByteArray("3333-3333"),
                                     QByteArray("4444-4444")}}));

    // The run's record of the slots it wrote goes with them.
    expectStatementsUnchanged({QStringLiteral("update"), QStringLiteral("insert")}, {slot});
    // Two local tables may change: the students, and the one where the run records the slots it
    // wrote.
    expectOnlyChanged({localTable("cadcliente"), localTable("peraluz_trocas")});
}

// The same tests run under both modes of the server because the meaning of a backslash inside a
// literal depends on it: by default it starts an escape.
INSTANTIATE_TEST_SUITE_P(HostileDefaultMode, HostileInput, testing::ValuesIn(hostileValues(Mode::Default)),
                         support::CaseName());
// Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character, so text escaped for the default
// mode would be stored with extra backslashes, or its literal would end too early at a quote.
INSTANTIATE_TEST_SUITE_P(HostileNoBackslashEscapes, HostileInput,
                         testing::ValuesIn(hostileValues(Mode::NoBackslashEscapes)), support::CaseName());

} // namespace
