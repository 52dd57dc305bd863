// Hostile text typed into the window: the device search, the student name
// and the announcement memo. Each value must either give the right result or
// a clear error, and must never change a statement: the server's general log
// for the window's sessions shows only the job's own statements, with the
// value inside a literal.

#include "HostileSupport.h"

#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include <vector>

namespace {

using namespace hostile;

TEST_P(HostileInput, TheDeviceSearchListsTheDevicesThePatternMatches)
{
    dbs.cloud(QStringLiteral(
        "alter table cadaparelho modify imei mediumtext, modify tel mediumtext, modify responsavel mediumtext"));
    const QStringList people = names();
    for (int code = 1; code <= people.size(); ++code) {
        dbs.cloud(QStringLiteral(
                      "insert into cadaparelho (codaparelho, imei, tel, responsavel) values (%1, '35100000000000%1',"
                      " '91 3000-000%1', %2)")
                      .arg(code)
                      .arg(sqlText(people[code - 1])));
    }
    // Found by its phone only; and one with neither, found by nothing.
    dbs.cloud(QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel) values"
                             " (7, '351000000000007', %1, 'SÓ TELEFONE'), (8, '351000000000008', NULL, NULL)")
                  .arg(sqlText(QStringLiteral("(91) ") + value())));
    openWindow();

    janela().campoDaPesquisa().setText(value());
    // The box writes in capitals and holds at most 32,767 characters.
    const QString typed = janela().textoDaPesquisa();
    EXPECT_EQ(typed, value().toUpper().left(32767));
    janela().pesquisarDeNovo();

    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(codes(janela().listaDeAparelhos(), "codaparelho"), found());
    expectStatementsUnchanged({}, {QLatin1Char('%') + typed + QLatin1Char('%')});
    expectOnlyChanged({});
}

TEST_P(HostileInput, TheStudentNameListsTheStudentsThePatternMatches)
{
    dbs.local(QStringLiteral("alter table cadcliente modify cliente mediumtext not null;"
                             "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1)")
                  .arg(year));
    const QStringList people = names();
    for (int code = 1; code <= people.size(); ++code) {
        dbs.local(QStringLiteral(
                      "insert into cadcliente (codcli, cliente) values (%1, %2);"
                      "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) values (%1, %3, 1, %1)")
                      .arg(code)
                      .arg(sqlText(people[code - 1]))
                      .arg(year));
    }
    openWindow();

    janela().filtrarAlunos(value());
    const QString typed = janela().campoDoAluno().text();
    EXPECT_EQ(typed, value().toUpper().left(32767));

    EXPECT_EQ(dialogs.shown, QStringList());
    QStringList students = found().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    students.removeAll(QStringLiteral("7"));
    EXPECT_EQ(codes(janela().alunos(), "codcli"), students.join(QLatin1Char('|')));
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: %1").arg(students.size(), 2, 10, QLatin1Char('0')));
    expectStatementsUnchanged({}, {QLatin1Char('%') + typed + QLatin1Char('%')});
    expectOnlyChanged({});
}

TEST_P(HostileInput, TheAnnouncementIsQueuedAndUploadedByteForByte)
{
    dbs.local(
        QStringLiteral(
            "alter table cadcomunicado modify Comunicado mediumtext;"
            "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95');"
            "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
            "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae) values (1, 'ANA', '351111111111111', NULL),"
            " (2, 'BRUNO', NULL, '352222222222222'), (3, 'CAIO', '12345', NULL);"
            "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) values (1, %1, 1, 1), (2, %1, 1, 2), (3, %1, 1, 3);"
            "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado)"
            " values ('enviado antes', '2019-06-25', '14:05:09', 'S', 1, '351111111111111', '12345678000195', 'S')")
            .arg(year));
    dbs.cloud(QStringLiteral(
        "alter table cadcomunicado modify Comunicado mediumtext;"
        "insert into cadcomunicado (Comunicado, CodCli, cnpj, IMEI, Enviado) values ('OUTRA ESCOLA', '9', '98765432000110', '359999', 'N')"));
    openWindow();

    janela().escreverMensagem(value());
    dialogs.answer(true);
    janela().enviarMensagem();

    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("ask|Atenção|Enviar mensagem agora?")});
    const std::vector<db::Row> queued = localRows(QStringLiteral(
        "select Comunicado, CodCli, IMEI, Enviado from cadcomunicado where codcomunicado > 1 order by codcomunicado"));
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(sameBytes(queued[0][0], value()));
    EXPECT_TRUE(sameBytes(queued[1][0], value()));
    EXPECT_EQ(queued[0][1], QByteArray("1"));
    EXPECT_EQ(queued[1][1], QByteArray("2"));
    EXPECT_EQ(queued[0][3], QByteArray("S"));
    EXPECT_EQ(queued[1][3], QByteArray("S"));
    EXPECT_EQ(localRows(QStringLiteral("select Comunicado, Enviado from cadcomunicado where codcomunicado = 1")),
              (std::vector<db::Row>{{QByteArray("enviado antes"), QByteArray("S")}}));

    const std::vector<db::Row> uploaded = cloudRows(
        QStringLiteral("select Comunicado, CodCli, IMEI, cnpj from cadcomunicado where id > 1 order by id"));
    ASSERT_EQ(uploaded.size(), 2u);
    EXPECT_TRUE(sameBytes(uploaded[0][0], value()));
    EXPECT_TRUE(sameBytes(uploaded[1][0], value()));
    EXPECT_EQ(uploaded[0][2], QByteArray("351111111111111"));
    EXPECT_EQ(uploaded[1][2], QByteArray("352222222222222"));
    EXPECT_EQ(uploaded[0][3], QByteArray("12345678000195"));
    EXPECT_EQ(cloudRows(
                  QStringLiteral("select Comunicado, CodCli, cnpj, IMEI, Enviado from cadcomunicado where id = 1")),
              (std::vector<db::Row>{{QByteArray("OUTRA ESCOLA"), QByteArray("9"), QByteArray("98765432000110"),
                                     QByteArray("359999"), QByteArray("N")}}));

    // Besides the rows, the record of those in flight is written (its values
    // bound, the text in base64) and removed once they are marked.
    expectStatementsUnchanged({QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("replace"),
                               QStringLiteral("delete")},
                              {value()});
    expectOnlyChanged({localTable("cadcomunicado"), cloudTable("cadcomunicado")});
}

} // namespace
