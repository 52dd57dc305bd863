// What bringing back the read dates costs follows the reads since the last
// run, not the announcements ever sent. Through the relay, which the
// Windows build has not.

#include "ComunicadosDeUmAno.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "announcements/Leituras.h"
#include "db/Connection.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"
#include "relay/TcpProxy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString cnpj = QStringLiteral("12345678000199");

// What travels is the reads since the last run: the same for a school that
// has sent 100 announcements and one that has sent 100,000.
TEST(LeiturasCusto, WhatTravelsFollowsTheNewReadsNotTheAnnouncementsSent)
{
    std::vector<support::TcpProxy::Traffic> custos;
    for (const int enviados : {100, 100000}) {
        support::TestDatabases dbs;
        support::comunicadosDeUmAno(dbs, cnpj, enviados);

        db::Connection local;
        local.settings() = dbs.localSettings();
        local.connect();
        jobs::prepararTabelas(local);
        support::TcpProxy linha{dbs.cloudSettings().server.toStdString(),
                                static_cast<unsigned short>(dbs.cloudSettings().port)};
        db::Connection nuvem;
        nuvem.settings() = dbs.cloudSettings();
        nuvem.settings().server = QStringLiteral("127.0.0.1");
        nuvem.settings().port = linha.port();
        jobs::SemAndamento andamento;
        // The day the school last asked is yesterday.
        dbs.local(QStringLiteral("create table if not exists peraluz_leituras (id tinyint unsigned primary key,"
                                 " nuvem varchar(255) not null, cnpj varchar(64) not null,"
                                 " perguntado_em date not null)"));
        nuvem.connect();
        dbs.local(QStringLiteral("insert into peraluz_leituras values (1, '%1', '%2', current_date - interval 1 day)")
                      .arg(nuvem.schema().session().server + QLatin1Char('/') + nuvem.settings().database, cnpj));

        // Ten guardians read today.
        dbs.cloud(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '12:00:00'"
                                 " where DtLido is null order by CodCli + 0 limit 10"));
        const support::TcpProxy::Traffic antes = linha.traffic();
        const announcements::ResultadoDasLeituras resultado = announcements::trazerLeituras(local, nuvem, cnpj,
                                                                                            andamento,
                                                                                            jobs::semConcorrencia());
        const support::TcpProxy::Traffic depois = linha.traffic();
        EXPECT_EQ(resultado.falha, QString());
        EXPECT_EQ(resultado.trazidas, 10u);
        EXPECT_EQ(resultado.novas, 10u);
        EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where DtLido = current_date")),
                  QStringList{QStringLiteral("10")});
        custos.push_back({depois.up - antes.up, depois.down - antes.down});
    }
    EXPECT_LT(custos[1].down, 8000u);
    EXPECT_LT(custos[1].up, 4000u);
    // The same statements, and as many rows back, give the same bytes up to
    // the width of the numbers in them.
    EXPECT_LE(custos[1].down, custos[0].down + 200);
    EXPECT_LE(custos[1].up, custos[0].up + 200);
}

} // namespace
