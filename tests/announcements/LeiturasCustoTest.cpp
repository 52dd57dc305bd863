// What bringing back the read dates costs follows the new reads, not the
// announcements ever sent. Through the relay, which the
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

#include <optional>
#include <vector>

namespace {

const QString cnpj = QStringLiteral("12345678000199");

// An hour without new reads costs one line per day followed that has reads,
// whether the school has sent 100 announcements or 100,000; an
// hour with ten reads, on ten days, brings the parts of those days whose
// sums differ, not the announcements ever sent.
TEST(LeiturasCusto, WhatTravelsFollowsTheNewReadsNotTheAnnouncementsSent)
{
    std::vector<support::TcpProxy::Traffic> semNovas;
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
        nuvem.connect();

        const auto trazer = [&](std::vector<support::TcpProxy::Traffic>& onde) {
            const support::TcpProxy::Traffic antes = linha.traffic();
            const announcements::ResultadoDasLeituras resultado =
                announcements::trazerLeituras(local, nuvem, cnpj, andamento, jobs::semConcorrencia());
            const support::TcpProxy::Traffic depois = linha.traffic();
            onde.push_back({depois.up - antes.up, depois.down - antes.down});
            return resultado;
        };
        EXPECT_EQ(trazer(semNovas).novas, 0u);

        // Ten guardians read today, announcements of ten days.
        dbs.cloud(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '12:00:00'"
                                 " where DtLido is null order by CodCli + 0 limit 10"));
        const announcements::ResultadoDasLeituras resultado = trazer(custos);
        EXPECT_EQ(resultado.falha, QString());
        EXPECT_GE(resultado.trazidas, 10u);
        EXPECT_EQ(resultado.novas, 10u);
        EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where DtLido = current_date")),
                  QStringList{QStringLiteral("10")});
    }
    EXPECT_LT(semNovas[1].down, 2500u);
    EXPECT_LT(semNovas[1].up, 1500u);
    EXPECT_LE(semNovas[1].up, semNovas[0].up + 200);
    EXPECT_LT(custos[1].down, 20000u);
    EXPECT_LT(custos[1].up, 6000u);
}

} // namespace

namespace {

// A line cut at any point of the read-back, the school's or the cloud's:
// no local row gets a date it should not have, and the next run, with the
// line back, brings every read.
TEST(LeiturasCortadas, ALineCutAnywhereWritesNothingWrongAndTheNextRunBringsEverything)
{
    // Whether every date the school has is its row's date in the cloud, and
    // how many rows have one.
    const auto conferir = [](support::TestDatabases& dbs) {
        const QStringList erradas = dbs.localRows(
            QStringLiteral("select count(*) from cadcomunicado l join %1.cadcomunicado c on c.CodCli = l.CodCli"
                           " and c.cnpj = l.cnpj where l.DtLido is not null"
                           " and not (l.DtLido <=> c.DtLido and l.HrLido <=> c.HrLido)")
                .arg(dbs.cloudName()));
        EXPECT_EQ(erradas, QStringList{QStringLiteral("0")});
        return dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where DtLido is not null")).value(0);
    };
    // The whole run's bytes up each line (the school's, the cloud's), from
    // its first case, which cuts nothing.
    std::optional<std::size_t> ateOFim[2];
    for (const bool nuvemCortada : {false, true}) {
        for (const int decimo : {-1, 0, 1, 3, 5, 7, 9}) {
            SCOPED_TRACE(testing::Message() << (nuvemCortada ? "cloud" : "school") << " cut at " << decimo << "/10");
            support::TestDatabases dbs;
            support::comunicadosDeUmAno(dbs, cnpj, 300);
            // Twenty more read over the last days, in the cloud only: the school's
            // first run brings them, and a run cut short must not leave it
            // remembered as done.
            dbs.cloud(
                QStringLiteral("update cadcomunicado set DtLido = current_date - interval 10 day, HrLido = '12:00:00'"
                               " where DtLido is null order by CodCli + 0 limit 20"));
            support::TcpProxy linhaLocal{dbs.localSettings().server.toStdString(),
                                         static_cast<unsigned short>(dbs.localSettings().port)};
            support::TcpProxy linhaNuvem{dbs.cloudSettings().server.toStdString(),
                                         static_cast<unsigned short>(dbs.cloudSettings().port)};
            db::Connection local;
            local.settings() = dbs.localSettings();
            local.settings().server = QStringLiteral("127.0.0.1");
            local.settings().port = linhaLocal.port();
            db::Connection nuvem;
            nuvem.settings() = dbs.cloudSettings();
            nuvem.settings().server = QStringLiteral("127.0.0.1");
            nuvem.settings().port = linhaNuvem.port();
            local.connect();
            jobs::prepararTabelas(local);
            nuvem.connect();
            support::TcpProxy& cortada = nuvemCortada ? linhaNuvem : linhaLocal;
            const std::size_t antes = cortada.traffic().up;
            jobs::SemAndamento andamento;
            if (decimo >= 0) {
                ASSERT_TRUE(ateOFim[nuvemCortada].has_value());
                cortada.cutAfter(*ateOFim[nuvemCortada] * static_cast<std::size_t>(decimo) / 10);
            }
            const announcements::ResultadoDasLeituras cortado = announcements::trazerLeituras(local, nuvem, cnpj,
                                                                                              andamento,
                                                                                              jobs::semConcorrencia());
            if (decimo < 0) {
                EXPECT_EQ(cortado.falha, QString());
                ateOFim[nuvemCortada] = cortada.traffic().up - antes;
            } else {
                EXPECT_NE(cortado.falha, QString());
            }
            conferir(dbs);

            cortada.cutAfter(std::nullopt);
            const announcements::ResultadoDasLeituras seguinte = announcements::trazerLeituras(local, nuvem, cnpj,
                                                                                               andamento,
                                                                                               jobs::semConcorrencia());
            EXPECT_EQ(seguinte.falha, QString());
            // 150 read long ago and 15 of the 20: the other five are of
            // announcements past the last 30 days.
            EXPECT_EQ(conferir(dbs), QStringLiteral("165"));
        }
    }
}

} // namespace
