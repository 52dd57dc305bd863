// After a fault the announcement upload asks the cloud which rows of the
// last statement it holds. On a cluster the new session may be on a node
// that has not yet applied what another node committed: the question must
// read what the cluster committed, not what that node has applied so far.

#include "ClusterSupport.h"

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "announcements/EmVoo.h"
#include "announcements/Envio.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace {

constexpr int queued = 40;

// Whether node `n` runs a statement matching `condition` (a WHERE over its
// PROCESSLIST) by another session, within a bound.
bool untilRunning(int n, const QString& condition)
{
    db::Connection observer;
    observer.settings() = cluster::node(n);
    const QString count = QStringLiteral(
                              "select count(*) from information_schema.PROCESSLIST where ID <> connection_id()"
                              " and (%1)")
                              .arg(condition);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (observer.query(count).value(0, 0)->toByteArray() != "0")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(ExactlyOnceOnCluster, TheQuestionAfterAFaultOnAnotherNodeReadsWhatTheClusterCommitted)
{
    support::TestDatabases escola;
    cluster::CloudOnCluster nuvem;
    escola.local(
        QStringLiteral(
            "alter table cadcomunicado add dtParaEnvio date;"
            "alter table cadcomunicado add envioImediato char(1) default 'N';"
            "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, envioImediato, Enviado)"
            " select concat('Aviso ', seq, ': reunião de pais'), curdate(), '14:05:09', 'S', seq,"
            " concat('35', lpad(seq, 6, '0')), '%2', 'S', 'N' from seq_1_to_%1")
            .arg(queued)
            .arg(cluster::cnpj(1)));
    // The school's server refuses the marking: the rows stay in the cloud,
    // pending here, and recorded as in flight.
    escola.localStatement(QStringLiteral(
        "create trigger recusa before update on cadcomunicado for each row"
        " begin if new.Enviado = 'S' then signal sqlstate '45000' set message_text = 'travado'; end if; end"));
    db::Connection local(QStringLiteral("ConexaoLocal"));
    local.settings() = escola.localSettings();
    local.connect();
    jobs::prepararTabelas(local);
    QTemporaryDir pasta;
    const QString registro = pasta.filePath(QStringLiteral("em-voo.json"));
    support::AndamentoGravado andamento;

    // Node 1 stops applying what the others commit while this session holds
    // its global read lock.
    db::Connection trava(QStringLiteral("trava"));
    trava.settings() = cluster::node(1);
    trava.execute(QStringLiteral("FLUSH TABLES WITH READ LOCK"));

    db::Connection primeiro(QStringLiteral("ConexaoRemota"));
    primeiro.settings() = nuvem.on(0);
    EXPECT_THROW(announcements::Envio(local, primeiro, registro, andamento, jobs::semConcorrencia()).executar(),
                 db::Error);
    ASSERT_TRUE(announcements::LoteEmVoo(local).existe());
    escola.localStatement(QStringLiteral("drop trigger recusa"));

    // The next run's session is on node 1. Once its question waits there,
    // the node goes on applying.
    std::thread liberar([&trava] {
        untilRunning(1, QStringLiteral("INFO like 'SELECT CASE %'"));
        trava.execute(QStringLiteral("UNLOCK TABLES"));
    });
    db::Connection segundo(QStringLiteral("ConexaoRemota"));
    segundo.settings() = nuvem.on(1);
    try {
        announcements::Envio(local, segundo, registro, andamento, jobs::semConcorrencia()).executar();
    } catch (...) {
        liberar.join();
        throw;
    }
    liberar.join();

    for (int n = 0; n < cluster::nodes; ++n) {
        EXPECT_EQ(nuvem.rows(n, QStringLiteral("select count(*), count(distinct Comunicado) from cadcomunicado")),
                  QStringList{QStringLiteral("%1|%1").arg(queued)})
            << "nó " << n;
    }
    EXPECT_EQ(escola.localRows(QStringLiteral("select count(*) from cadcomunicado where Enviado = 'S'")),
              QStringList{QString::number(queued)});
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
}

} // namespace
