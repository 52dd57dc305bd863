// Fifty schools publish their grades at the same moment, each its own
// `peraluz --ciclo` process with its own local database, through the three
// nodes of the cluster in turn: every grade lands once, and every node holds
// the same rows.

#include "ClusterSupport.h"

#include "HeadlessProcess.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int schools = 50;
constexpr int students = 4;
constexpr int subjects = 3;

TEST(Schools, FiftyPublishingAtOnceThroughEveryNodeLeaveEachGradeOnceOnEveryNode)
{
    cluster::CloudOnCluster nuvem;
    // A school's rows from an earlier hour, to be replaced.
    nuvem.run(0, QStringLiteral("insert into notas (cnpj, cliente) values ('%1', 'ANTIGA')").arg(cluster::cnpj(7)));
    std::vector<std::unique_ptr<support::TestDatabases>> locais;
    std::vector<std::unique_ptr<support::HeadlessProcess>> execucoes;
    for (int escola = 0; escola < schools; ++escola) {
        locais.push_back(std::make_unique<support::TestDatabases>());
        cluster::loadSchool(*locais.back(), escola, students, subjects);
        execucoes.push_back(std::make_unique<support::HeadlessProcess>(
            support::HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))));
        ASSERT_TRUE(execucoes.back()->valid());
        // Fifty handshakes at once beside three nodes can wait long for the
        // processor on a loaded machine; that every grade lands once needs
        // them all to run, not to connect within the same few seconds.
        ASSERT_TRUE(execucoes.back()->configure(locais.back()->localSettings(), nuvem.on(escola % cluster::nodes),
                                                {60, 120, 120}));
    }
    for (auto& execucao : execucoes)
        execucao->start({QStringLiteral("--ciclo")});
    for (int escola = 0; escola < schools; ++escola) {
        const support::HeadlessProcess::Result result = execucoes[static_cast<std::size_t>(escola)]->finish(
            std::chrono::minutes(4));
        EXPECT_TRUE(result.finished) << escola;
        EXPECT_EQ(result.exitCode, 0) << "escola " << escola << ":\n"
                                      << result.out.toStdString() << result.err.toStdString();
    }

    QStringList expected;
    for (int escola = 0; escola < schools; ++escola)
        expected << QStringLiteral("%1|%2|%2").arg(cluster::cnpj(escola)).arg(students * subjects);
    const QString perSchool = QStringLiteral(
        "select cnpj, count(*), count(distinct cliente, disciplina) from notas group by cnpj order by cnpj");
    const QString everyRow = QStringLiteral(
        "select id, cnpj, cliente, disciplina, media, m1, turma from notas order by id");
    const QStringList onFirst = nuvem.rows(0, everyRow);
    EXPECT_EQ(onFirst.size(), schools * students * subjects);
    for (int n = 0; n < cluster::nodes; ++n) {
        EXPECT_EQ(nuvem.rows(n, perSchool), expected) << "nó " << n;
        EXPECT_EQ(nuvem.rows(n, everyRow), onFirst) << "nó " << n;
    }
}

} // namespace
