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

    // The next run finds the same reads in its day of overlap and changes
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

// The day last asked is kept in the school's database: a read dated before
// the day of overlap is not asked for again, and without rights on that
// table the run still brings the last days' reads.
TEST_F(LeiturasTest, TheDayLastAskedIsRememberedWithADayOfOverlap)
{
    queued(QStringLiteral("Aviso"), daysAgo(40), 1, QStringLiteral("IMEI-A"));
    queued(QStringLiteral("Aviso"), daysAgo(40), 2, QStringLiteral("IMEI-B"));
    queued(QStringLiteral("Aviso"), daysAgo(40), 3, QStringLiteral("IMEI-C"));
    upload();
    readInTheApp(QStringLiteral("IMEI = 'IMEI-A'"), QStringLiteral("current_date - interval 35 day"),
                 QStringLiteral("08:00"));
    EXPECT_EQ(bringBack().trazidas, 1u); // never asked: every read row
    readInTheApp(QStringLiteral("IMEI = 'IMEI-B'"), QStringLiteral("current_date - interval 1 day"),
                 QStringLiteral("08:00"));
    const announcements::ResultadoDasLeituras segunda = bringBack();
    EXPECT_EQ(segunda.trazidas, 1u);
    EXPECT_EQ(segunda.novas, 1u);

    // A user who may not create or write the program's table.
    db::Connection semMemoria;
    semMemoria.settings() = dbs.localUserWithGrants(
        {QStringLiteral("SELECT, UPDATE ON cadcomunicado"), QStringLiteral("SELECT ON cadempresa")});
    readInTheApp(QStringLiteral("IMEI = 'IMEI-C'"), QStringLiteral("current_date - interval 20 day"),
                 QStringLiteral("08:00"));
    jobs::SemAndamento andamento;
    const announcements::ResultadoDasLeituras sem = announcements::trazerLeituras(semMemoria, nuvem, cnpj, andamento,
                                                                                  jobs::semConcorrencia());
    EXPECT_EQ(sem.falha, QString());
    EXPECT_EQ(sem.novas, 1u);
    EXPECT_EQ(sem.trazidas, 2u); // B and C: the last 30 days
}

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
    // Not remembered as asked: the same read comes next time.
    dbs.local(QStringLiteral("drop trigger recusa"));
    EXPECT_EQ(bringBack().novas, 1u);

    dbs.cloud(QStringLiteral("alter table cadcomunicado drop column HrLido"));
    const announcements::ResultadoDasLeituras semColuna = bringBack();
    EXPECT_NE(semColuna.falha, QString());
}

} // namespace
