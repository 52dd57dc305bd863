// One student's picture from the student list of "COMUNICADOS": the same
// picture as --aluno, its texts shown as the characters the servers hold,
// nothing written.

#include "EscolaDeUmAluno.h"
#include "WindowFixture.h"

#include "program/RetratoDoAluno.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using support::WindowFixture;

// Every table of both databases and its checksum.
QStringList tudo(support::TestDatabases& dbs)
{
    // Table names are read afresh at each call, so a table added or dropped changes the list as
    // much as a changed row does. Local tables come first, then the cloud's, so two lists compare
    // entry by entry.
    QStringList estado;
    for (const QString& tabela : dbs.localRows(QStringLiteral("show tables")))
        estado << dbs.localRows(QStringLiteral("checksum table `%1`").arg(tabela));
    for (const QString& tabela : dbs.cloudRows(QStringLiteral("show tables")))
        estado << dbs.cloudRows(QStringLiteral("checksum table `%1`").arg(tabela));
    return estado;
}

// The nome goes straight into the test's name through the lambda at the end, so it must be unique
// and made of letters and digits.
struct ComoAbre {
    const char* nome;
    bool duploClique;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside ComoAbre; otherwise a
// failure prints the struct's raw bytes.
void PrintTo(const ComoAbre& como, std::ostream* out)
{
    *out << como.nome;
}

class RetratoNaJanela : public testing::TestWithParam<ComoAbre>, public WindowFixture {};

TEST_P(RetratoNaJanela, ShowsTheSamePictureAsTheRunWithoutAWindowAndWritesNothing)
{
    cyclefixture::criarEscolaDeUmAluno(dbs);
    // A name that looks like markup is shown as it is.
    dbs.local(QStringLiteral("update cadcliente set cliente = '<b>ANA</b>'"));
    open();
    support::Janela j = janela();
    j.filtrarAlunos(QStringLiteral("ANA"));
    // Taken after open(), because starting the window may itself add columns to cadcomunicado.
    // Only what the picture does is compared.
    const QStringList antes = tudo(dbs);

    j.verRetratoDoAluno(QStringLiteral("1"), GetParam().duploClique);
    ASSERT_TRUE(j.retratoAberto()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();

    db::Connection local(QStringLiteral("ConexaoLocal"));
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    local.settings() = dbs.localSettings();
    nuvem.settings() = dbs.cloudSettings();
    // Expected texts come from separate connections to the same databases, with the year the
    // window shows, so both pictures answer the same question.
    const program::RetratoDoAluno retrato = program::retratoDoAluno(local, nuvem, QStringLiteral("1"),
                                                                    QString::number(j.anoLetivo()));
    const program::PartesDoRetrato partes = program::partesDoRetrato(retrato);
    EXPECT_EQ(j.retratoDoAluno(),
              (QStringList{retrato.motivo, partes.aluno, partes.telefones, partes.notas, partes.comunicados}));
    // The comparison above would pass if both sides were wrong alike, so the reason is also
    // checked word for word. value(0) gives an empty string when the list is too short, which
    // fails here without a crash.
    EXPECT_EQ(j.retratoDoAluno().value(0),
              QStringLiteral("O aparelho 351111 (final 8765-4321) ainda não foi gravado no campo IMEIPai do aluno: a "
                             "próxima execução grava."));
    EXPECT_TRUE(j.retratoDoAluno().value(1).contains(QStringLiteral("<b>ANA</b>")));

    j.fecharRetrato();
    EXPECT_FALSE(j.retratoAberto());
    // Compared after closing, so a write made while closing would show as well.
    EXPECT_EQ(tudo(dbs), antes);
}

INSTANTIATE_TEST_SUITE_P(ComoAbre, RetratoNaJanela,
                         testing::Values(ComoAbre{"fromTheMenu", false}, ComoAbre{"byADoubleClick", true}),
                         [](const testing::TestParamInfo<ComoAbre>& caso) { return std::string(caso.param.nome); });

} // namespace
