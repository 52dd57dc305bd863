// The fingerprint of each student's count of rows, as the cloud computes it
// in the check before the commit and as the program computes it from what it
// sent: the same wherever the cloud keeps codcli as it was sent, whatever its
// characters and character set; different where the cloud changed it, so that
// the students' lines come and tell.

#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "grades/Notas.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cstdint>
#include <ostream>

namespace {

const QString cnpj = QStringLiteral("01234567000195");

struct Codigos {
    const char* name;
    // The cloud's codcli, changed first where it is given.
    const char* coluna;
    // Each student's codcli as sent, and its rows.
    QHash<QString, std::uint64_t> alunos;
    bool iguais;
};

void PrintTo(const Codigos& c, std::ostream* out)
{
    *out << c.name;
}

class Contagens : public testing::TestWithParam<Codigos> {};

TEST_P(Contagens, AreTheSameOnBothSidesWhereTheCloudKeptWhatWasSent)
{
    const Codigos& c = GetParam();
    support::TestDatabases dbs;
    if (*c.coluna)
        dbs.cloud(QString::fromUtf8(c.coluna));
    db::Connection nuvem;
    nuvem.settings() = dbs.cloudSettings();
    nuvem.connect();
    for (auto aluno = c.alunos.cbegin(); aluno != c.alunos.cend(); ++aluno) {
        for (std::uint64_t i = 0; i < aluno.value(); ++i) {
            nuvem.execute(QStringLiteral("insert into notas (cnpj, codcli, disciplina) values (%1, %2, %3)")
                              .arg(nuvem.literal(cnpj), nuvem.literal(aluno.key()), nuvem.literal(QString::number(i))));
        }
    }
    // Another school's rows are no part of it.
    nuvem.execute(QStringLiteral("insert into notas (cnpj, codcli, disciplina) values ('99', '1', 'x')"));

    const db::ResultSet linha = nuvem.query(grades::sqlConferenciaDoEnvio(cnpj, grades::Busca::PorTexto, false));
    ASSERT_EQ(linha.rowCount(), 1U);
    EXPECT_EQ(linha.text(0, 4), QStringLiteral("0"));
    EXPECT_EQ(linha.text(0, 5), QStringLiteral("0"));
    const QString esperada = QString::number(grades::impressaoDasContagens(c.alunos));
    EXPECT_EQ(linha.text(0, 6) == esperada, c.iguais)
        << linha.text(0, 6).toStdString() << " " << esperada.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Codigos, Contagens,
    testing::Values(
        Codigos{"digits", "", {{QStringLiteral("4"), 3}, {QStringLiteral("17"), 2}, {QStringLiteral("1"), 1}}, true},
        Codigos{"oneStudent", "", {{QStringLiteral("8"), 15}}, true},
        Codigos{"accentsAndQuotes", "", {{QStringLiteral("JOÃO'7"), 2}, {QStringLiteral("ç\\1"), 1}}, true},
        Codigos{"accentsInALatin1Column",
                "alter table notas modify codcli varchar(20) character set latin1",
                {{QStringLiteral("JOÃO"), 2}, {QStringLiteral("ç1"), 1}},
                true},
        Codigos{"leadingZerosKeptAsText", "", {{QStringLiteral("007"), 2}, {QStringLiteral("7"), 1}}, true},
        Codigos{"leadingZerosLostInANumericColumn",
                "alter table notas modify codcli int",
                {{QStringLiteral("007"), 2}, {QStringLiteral("8"), 1}},
                false},
        Codigos{"blanksTheCloudCut", "alter table notas modify codcli char(10)", {{QStringLiteral("7  "), 2}}, false}),
    support::CaseName());

} // namespace
