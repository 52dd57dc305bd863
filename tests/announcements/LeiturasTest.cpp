// The read dates the guardians' app records in the cloud come back into the
// school's rows: exactly those, once, and at a cost that follows the new
// reads, not the announcements ever sent.

#include "TestDatabases.h"
#include "TestPrinting.h"

#include "announcements/Envio.h"
#include "announcements/Leituras.h"
#include "db/Connection.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

namespace {

const QString cnpj = QStringLiteral("12345678000199");

class LeiturasTest : public testing::Test {
protected:
    LeiturasTest()
    {
        dbs.local(QStringLiteral("alter table cadcomunicado add dtParaEnvio date;"
                                 "alter table cadcomunicado add envioImediato char(1) default 'N'"));
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        local.connect();
        jobs::prepararTabelas(local);
    }

    // A row queued for a student's device, to go at the next upload.
    void queued(const QString& texto, const QString& dia, int codcli, const QString& imei,
                const QString& hora = QStringLiteral("10:00:00"))
    {
        dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli,"
                                 " IMEI, cnpj, envioImediato) values ('%1', '%2', '%3', 'S', %4, '%5', '%6', 'S')")
                      .arg(texto, dia, hora)
                      .arg(codcli)
                      .arg(imei, cnpj));
    }

    void upload()
    {
        jobs::SemAndamento andamento;
        announcements::Envio(local, nuvem, dir.filePath(QStringLiteral("em-voo.json")), andamento,
                             jobs::semConcorrencia())
            .executar();
    }

    // The guardian's app marks its copy read.
    void readInTheApp(const QString& condicao, const QString& data, const QString& hora)
    {
        dbs.cloud(
            QStringLiteral("update cadcomunicado set DtLido = %1, HrLido = '%2' where %3").arg(data, hora, condicao));
    }

    announcements::ResultadoDasLeituras bringBack()
    {
        jobs::SemAndamento andamento;
        return announcements::trazerLeituras(local, nuvem, cnpj, andamento, jobs::semConcorrencia());
    }

    QStringList localReads()
    {
        return dbs.localRows(QStringLiteral("select concat_ws(' ', left(Comunicado, 8), dtComunicado, CodCli, IMEI,"
                                            " ifnull(DtLido, '-'), ifnull(HrLido, '-'))"
                                            " from cadcomunicado order by codcomunicado"));
    }

    static QString daysAgo(int dias) { return QDate::currentDate().addDays(-dias).toString(Qt::ISODate); }

    support::TestDatabases dbs;
    db::Connection local;
    db::Connection nuvem;
    QTemporaryDir dir;
};

TEST_F(LeiturasTest, TheAppsReadDatesComeBackExactlyOnce)
{
    const QString prova = QStringLiteral("Prova amanhã às 7h");
    const QString reuniao = QStringLiteral("Reunião de pais");
    queued(prova, daysAgo(5), 1, QStringLiteral("IMEI-A"));
    queued(prova, daysAgo(5), 2, QStringLiteral("IMEI-B"));
    queued(prova, daysAgo(5), 3, QStringLiteral("IMEI-C")); // one student, two devices
    queued(prova, daysAgo(5), 3, QStringLiteral("IMEI-D"));
    queued(reuniao, daysAgo(9), 1, QStringLiteral("IMEI-A")); // the same text on two days
    queued(reuniao, daysAgo(2), 1, QStringLiteral("IMEI-A"));
    queued(QStringLiteral("prova amanhã às 7h"), daysAgo(5), 1, QStringLiteral("IMEI-A")); // differs in case only
    upload();
    dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI,"
                             " cnpj, dtParaEnvio) values ('Festa', current_date, '11:00', 'S', 1, 'IMEI-A', '%1',"
                             " current_date + interval 3 day)")
                  .arg(cnpj)); // not sent yet

    readInTheApp(QStringLiteral("CodCli = '1' and md5(convert(Comunicado using utf8mb4)) = md5('Prova amanhã às 7h')"),
                 QStringLiteral("current_date"), QStringLiteral("08:15:00"));
    readInTheApp(QStringLiteral("IMEI = 'IMEI-C'"), QStringLiteral("current_date - interval 3 day"),
                 QStringLiteral("19:00:00"));
    readInTheApp(QStringLiteral("Comunicado like 'Reuni%' and dtComunicado = current_date - interval 9 day"),
                 QStringLiteral("current_date - interval 2 day"), QStringLiteral("07:30:00"));
    // Another school's copy of the same text, read: never this school's.
    dbs.cloud(QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, CodCli, IMEI, cnpj,"
                             " DtLido, HrLido) values ('Prova amanhã às 7h', '%1', '10:00:00', '2', 'IMEI-B',"
                             " '99999999000199', current_date, '09:00:00')")
                  .arg(daysAgo(5)));

    const QString hoje = daysAgo(0);
    const QStringList expected{
        QStringLiteral("Prova am %1 1 IMEI-A %2 08:15:00").arg(daysAgo(5), hoje),
        QStringLiteral("Prova am %1 2 IMEI-B - -").arg(daysAgo(5)),
        QStringLiteral("Prova am %1 3 IMEI-C %2 19:00:00").arg(daysAgo(5), daysAgo(3)),
        QStringLiteral("Prova am %1 3 IMEI-D - -").arg(daysAgo(5)),
        QStringLiteral("Reunião  %1 1 IMEI-A %2 07:30:00").arg(daysAgo(9), daysAgo(2)),
        QStringLiteral("Reunião  %1 1 IMEI-A - -").arg(daysAgo(2)),
        QStringLiteral("prova am %1 1 IMEI-A - -").arg(daysAgo(5)),
        QStringLiteral("Festa %1 1 IMEI-A - -").arg(hoje),
    };
    const announcements::ResultadoDasLeituras primeira = bringBack();
    EXPECT_EQ(primeira.falha, QString());
    EXPECT_EQ(primeira.novas, 3u);
    EXPECT_EQ(localReads(), expected);

    // The next run finds the same reads on both sides and changes
    // nothing.
    const announcements::ResultadoDasLeituras segunda = bringBack();
    EXPECT_EQ(segunda.falha, QString());
    EXPECT_EQ(segunda.novas, 0u);
    EXPECT_EQ(localReads(), expected);

    // Later: B reads; A's copy says an earlier read (a date is never moved
    // back); the school edited D's row (no longer the row that was sent);
    // the second meeting's copy is gone from the cloud before it was read.
    readInTheApp(QStringLiteral("IMEI = 'IMEI-B' and cnpj = '%1'").arg(cnpj), QStringLiteral("current_date"),
                 QStringLiteral("12:00:00"));
    readInTheApp(QStringLiteral(
                     "IMEI = 'IMEI-A' and md5(convert(Comunicado using utf8mb4)) = md5('Prova amanhã às 7h')"),
                 QStringLiteral("current_date"), QStringLiteral("06:00:00"));
    dbs.local(QStringLiteral("update cadcomunicado set CodCli = 4 where IMEI = 'IMEI-D'"));
    readInTheApp(QStringLiteral("IMEI = 'IMEI-D'"), QStringLiteral("current_date"), QStringLiteral("13:00:00"));
    dbs.cloud(QStringLiteral("delete from cadcomunicado where dtComunicado = current_date - interval 2 day"));
    QStringList later = expected;
    later[1] = QStringLiteral("Prova am %1 2 IMEI-B %2 12:00:00").arg(daysAgo(5), hoje);
    later[3] = QStringLiteral("Prova am %1 4 IMEI-D - -").arg(daysAgo(5));
    const announcements::ResultadoDasLeituras terceira = bringBack();
    EXPECT_EQ(terceira.falha, QString());
    EXPECT_EQ(terceira.novas, 1u);
    EXPECT_EQ(localReads(), later);
}

// A student listed twice gets two equal rows, and the cloud two copies:
// each read copy gives one row its date, and a read the school has already
// counts as there.
TEST_F(LeiturasTest, EqualRowsTakeOneReadEach)
{
    for (int i = 0; i < 2; ++i)
        queued(QStringLiteral("Passeio"), daysAgo(1), 7, QStringLiteral("IMEI-X"));
    upload();
    dbs.cloud(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '09:00' order by id limit 1"));
    EXPECT_EQ(bringBack().novas, 1u);
    EXPECT_EQ(bringBack().novas, 0u);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where DtLido is not null")),
              QStringList{QStringLiteral("1")});
    dbs.cloud(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '10:00' where DtLido is null"));
    EXPECT_EQ(bringBack().novas, 1u);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select HrLido from cadcomunicado order by HrLido")),
              (QStringList{QStringLiteral("09:00:00"), QStringLiteral("10:00:00")}));
}

// Reads are asked for by the school's own rows still unread among the
// announcements of the last days, not by the day the read carries: the
// announcements past those days are no longer followed, and the program
// needs no table of its own for it.
TEST_F(LeiturasTest, TheReadsOfTheLastDaysAnnouncementsAreFollowedWhateverDayTheyCarry)
{
    queued(QStringLiteral("Aviso"), daysAgo(40), 1, QStringLiteral("IMEI-A"));
    queued(QStringLiteral("Aviso"), daysAgo(20), 2, QStringLiteral("IMEI-B"));
    queued(QStringLiteral("Aviso"), daysAgo(20), 3, QStringLiteral("IMEI-C"));
    upload();
    readInTheApp(QStringLiteral("IMEI = 'IMEI-A'"), QStringLiteral("current_date - interval 35 day"),
                 QStringLiteral("08:00"));
    readInTheApp(QStringLiteral("IMEI = 'IMEI-B'"), QStringLiteral("current_date - interval 19 day"),
                 QStringLiteral("08:00"));
    const announcements::ResultadoDasLeituras primeira = bringBack();
    EXPECT_EQ(primeira.falha, QString());
    EXPECT_EQ(primeira.novas, 1u); // B: A's announcement is past the last 30 days
    EXPECT_EQ(bringBack().trazidas, 0u); // nothing new: nothing travels

    // A user who may not create or write the program's tables.
    db::Connection semTabelas;
    semTabelas.settings() = dbs.localUserWithGrants(
        {QStringLiteral("SELECT, UPDATE ON cadcomunicado"), QStringLiteral("SELECT ON cadempresa")});
    readInTheApp(QStringLiteral("IMEI = 'IMEI-C'"), QStringLiteral("current_date - interval 18 day"),
                 QStringLiteral("08:00"));
    jobs::SemAndamento andamento;
    const announcements::ResultadoDasLeituras sem = announcements::trazerLeituras(semTabelas, nuvem, cnpj, andamento,
                                                                                  jobs::semConcorrencia());
    EXPECT_EQ(sem.falha, QString());
    EXPECT_EQ(sem.novas, 1u);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select IMEI from cadcomunicado where DtLido is not null order by IMEI")),
              (QStringList{QStringLiteral("IMEI-B"), QStringLiteral("IMEI-C")}));
}

// What happens to one announcement read in the app, between two runs of the
// school; in the end the school has the read the cloud holds, if that read is
// not dated after today, and no date after today in any case.
struct CasoDeLeitura {
    const char* nome;
    // Between the first run and the second.
    const char* dtLidoNaNuvem; // the app's read, as an expression of the cloud
    int diasAFrenteNaPrimeira = 0; // the cloud's clock on the first run, ahead by
    const char* dtLidoNaEscola = nullptr; // what the school's row had already, when anything
    const char* esperado = "-"; // the school's DtLido in the end, as days from today, "-" unread
};

void PrintTo(const CasoDeLeitura& caso, std::ostream* os)
{
    *os << caso.nome;
}

class LeituraEntreDuasExecucoes : public LeiturasTest, public testing::WithParamInterface<CasoDeLeitura> {};

TEST_P(LeituraEntreDuasExecucoes, LeavesTheSchoolWithTheCloudsReadUnlessItIsInTheFuture)
{
    const CasoDeLeitura& caso = GetParam();
    queued(QStringLiteral("Aviso"), daysAgo(6), 1, QStringLiteral("IMEI-A"));
    upload();
    if (caso.dtLidoNaEscola)
        dbs.local(QStringLiteral("update cadcomunicado set DtLido = %1, HrLido = '07:00'").arg(caso.dtLidoNaEscola));
    nuvem.connect();
    if (caso.diasAFrenteNaPrimeira > 0)
        nuvem.execute(QStringLiteral("set timestamp = unix_timestamp() + %1 * 86400").arg(caso.diasAFrenteNaPrimeira));
    EXPECT_EQ(bringBack().falha, QString());
    nuvem.execute(QStringLiteral("set timestamp = default"));

    readInTheApp(QStringLiteral("1"), QString::fromLatin1(caso.dtLidoNaNuvem), QStringLiteral("09:30"));
    const announcements::ResultadoDasLeituras segunda = bringBack();
    EXPECT_EQ(segunda.falha, QString());
    const QString esperado = QString::fromLatin1(caso.esperado);
    EXPECT_EQ(segunda.novas, esperado == QStringLiteral("-") ? 0u : 1u);
    EXPECT_EQ(bringBack().novas, 0u);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select ifnull(datediff(DtLido, current_date), '-') from cadcomunicado")),
              QStringList{esperado});
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where DtLido > current_date")),
              QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LeituraEntreDuasExecucoes,
    testing::Values(CasoDeLeitura{"ReadToday", "current_date", 0, nullptr, "0"},
                    // A phone offline for days, or with its clock behind, records the
                    // read with a day before the school last asked.
                    CasoDeLeitura{"ReadWithADayBeforeTheLastQuestion", "current_date - interval 4 day", 0, nullptr,
                                  "-4"},
                    // The cloud's clock ran ten days ahead at the first run, and is back.
                    CasoDeLeitura{"AfterTheCloudsClockRanAheadAndBack", "current_date", 10, nullptr, "0"},
                    // A read dated after today (a phone's clock ahead) is kept out ...
                    CasoDeLeitura{"ReadDatedInTheFuture", "current_date + interval 10 day", 0, nullptr, "-"},
                    // ... and a date after today the school already has is asked again.
                    CasoDeLeitura{"SchoolHasAFutureDate", "current_date - interval 1 day", 0,
                                  "current_date + interval 3 day", "-1"}),
    [](const testing::TestParamInfo<CasoDeLeitura>& caso) { return std::string(caso.param.nome); });

// A failure on either side is told, never raised: the run goes on.
TEST_F(LeiturasTest, AFailureIsToldAndTheRunGoesOn)
{
    queued(QStringLiteral("Aviso"), daysAgo(1), 1, QStringLiteral("IMEI-A"));
    upload();
    readInTheApp(QStringLiteral("1"), QStringLiteral("current_date"), QStringLiteral("08:00"));
    dbs.local(QStringLiteral("create trigger recusa before update on cadcomunicado for each row"
                             " signal sqlstate '45000' set message_text = 'somente leitura'"));
    const announcements::ResultadoDasLeituras recusada = bringBack();
    EXPECT_NE(recusada.falha.indexOf(QStringLiteral("somente leitura")), -1) << recusada.falha.toStdString();
    EXPECT_EQ(recusada.novas, 0u);
    // Not written, so the sums still differ: the same read comes next time.
    dbs.local(QStringLiteral("drop trigger recusa"));
    EXPECT_EQ(bringBack().novas, 1u);

    dbs.cloud(QStringLiteral("alter table cadcomunicado drop column HrLido"));
    const announcements::ResultadoDasLeituras semColuna = bringBack();
    EXPECT_NE(semColuna.falha, QString());
}

} // namespace
