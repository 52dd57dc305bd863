// A node of the cluster dies (SIGKILL) in the middle of a publication
// through it: the other nodes keep the school's previous grades, and the next
// run, whose server list names the dead node first, publishes through the
// next one. Runs on a cluster of its own, which it leaves with two nodes.

#include "ClusterSupport.h"

#include "AndamentoGravado.h"
#include "HeadlessProcess.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>

#include <csignal>
#include <sys/types.h>

namespace {

// Kills node 0 once the publication's transaction has deleted the school's
// rows there.
class AndamentoQueDerrubaONo : public support::AndamentoGravado {
public:
    void inicio(int total) override
    {
        support::AndamentoGravado::inicio(total);
        ::kill(static_cast<pid_t>(cluster::nodePid(0)), SIGKILL);
    }
};

TEST(NodeKilled, InTheMiddleOfAPublicationLeavesTheOldGradesAndTheNextRunGoesThroughTheNextNode)
{
    support::TestDatabases escola;
    cluster::loadSchool(escola, 3, 5, 4);
    cluster::CloudOnCluster nuvem;
    const QString cnpj = cluster::cnpj(3);
    nuvem.run(
        0, QStringLiteral("insert into notas (cnpj, cliente) values ('%1', 'ANTIGA 1'), ('%1', 'ANTIGA 2')").arg(cnpj));
    const QString daEscola = QStringLiteral("select cliente from notas where cnpj = '%1' order by cliente").arg(cnpj);
    for (int n = 0; n < cluster::nodes; ++n)
        ASSERT_EQ(nuvem.rows(n, daEscola).size(), 2);

    db::Connection local(QStringLiteral("ConexaoLocal"));
    local.settings() = escola.localSettings();
    db::Connection remota(QStringLiteral("ConexaoRemota"));
    remota.settings() = nuvem.on(0);
    AndamentoQueDerrubaONo andamento;
    grades::Publicacao publicacao(local, remota, andamento, jobs::semConcorrencia());
    EXPECT_THROW(publicacao.executar(QString::number(QDate::currentDate().year())), db::Error);
    ASSERT_TRUE(cluster::clusterSize(2));
    for (int n = 1; n < cluster::nodes; ++n) {
        EXPECT_EQ(nuvem.rows(n, daEscola), (QStringList{QStringLiteral("ANTIGA 1"), QStringLiteral("ANTIGA 2")}))
            << "nó " << n;
    }

    support::HeadlessProcess seguinte(support::HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE)));
    db::ConnectionSettings lista = nuvem.on(1);
    lista.server = QStringLiteral("%1:%2, %1:%3").arg(lista.server).arg(nuvem.on(0).port).arg(nuvem.on(1).port);
    ASSERT_TRUE(seguinte.configure(escola.localSettings(), lista, {2, 60, 60}));
    const support::HeadlessProcess::Result result = seguinte.run({QStringLiteral("--ciclo")}, std::chrono::minutes(2));
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    for (int n = 1; n < cluster::nodes; ++n) {
        const QStringList rows = nuvem.rows(n, daEscola);
        EXPECT_EQ(rows.size(), 20) << "nó " << n;
        EXPECT_TRUE(rows.filter(QStringLiteral("ANTIGA")).isEmpty()) << "nó " << n;
    }
}

} // namespace
