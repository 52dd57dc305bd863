// The hourly run without a window (peraluz --ciclo: IMEIs, announcements,
// grades) on a server whose settings are not the usual ones, started by
// scripts/lib/with-server: the school's database there, the cloud there, or
// both, must end with every row as the same run leaves it on the usual
// server. The same generated school is made twice, once on each side.
//
// What a setting needs beside its server comes in the environment, set by the
// test's entry in CMake:
//
//   PERALUZ_TEST_CLOUD_CHARSET         the cloud's tables in this character set
//   PERALUZ_SERVIDORES_ALUNOS          students of the school (default 120)
//   PERALUZ_SERVIDORES_EXTRACAO_LENTA  seconds the school's grades stay locked
//                                      by another session, so that the
//                                      extraction waits and the other
//                                      sessions sit idle meanwhile

#include "HeadlessProcess.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using support::HeadlessProcess;
using support::TestDatabases;

QString generated(const char* part)
{
    const QString students = qEnvironmentVariable("PERALUZ_SERVIDORES_ALUNOS", QStringLiteral("120"));
    QProcess generator;
    generator.start(QStringLiteral(PERALUZ_GENERATOR),
                    {QStringLiteral("--part"), QLatin1String(part), QStringLiteral("--students"), students,
                     QStringLiteral("--subjects"), QStringLiteral("5"), QStringLiteral("--devices"),
                     QString::number(students.toInt() * 4 / 3), QStringLiteral("--announcements"),
                     QString::number(students.toInt() * 2), QStringLiteral("--seed"), QStringLiteral("11"),
                     QStringLiteral("--year"), QString::number(QDate::currentDate().year())});
    EXPECT_TRUE(generator.waitForFinished(60'000));
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    return QString::fromUtf8(generator.readAllStandardOutput());
}

const QString& localPart()
{
    static const QString sql = generated("local");
    return sql;
}

const QString& cloudPart()
{
    static const QString sql = generated("cloud");
    return sql;
}

// Where the server with the other settings is.
struct Lado {
    const char* name;
    bool local;
    bool nuvem;
};

void PrintTo(const Lado& lado, std::ostream* out)
{
    *out << lado.name;
}

// What a run left: its exit, what it said, and the rows of every table.
struct Resultado {
    int saida = -1;
    QString out;
    QString err;
    QStringList local;
    QStringList nuvem;
};

// Every row of every table of a database, sorted, table by table. The
// cloud's own numbering (an AUTO_INCREMENT the cloud hands out) is left out:
// a batch the server refuses and the rows then sent one by one may take
// other numbers for the same rows. The program's own tables hold sessions
// and times of this run; what they must hold after a run that ended well is
// nothing, and that is compared.
QStringList linhas(TestDatabases& dbs, bool nuvem)
{
    const auto rows = [&](const QString& select) { return nuvem ? dbs.cloudRows(select) : dbs.localRows(select); };
    const QString banco = nuvem ? dbs.cloudName() : dbs.localName();
    QStringList todas;
    for (const QString& tabela : rows(QStringLiteral("select lower(TABLE_NAME) from information_schema.TABLES"
                                                     " where TABLE_SCHEMA = '%1' order by 1")
                                          .arg(banco))) {
        if (tabela.startsWith(QLatin1String("peraluz_"))) {
            if (tabela != QLatin1String("peraluz_versao"))
                todas << tabela + QStringLiteral(": ")
                             + rows(QStringLiteral("select count(*) from %1").arg(tabela)).join(QString());
            continue;
        }
        QStringList colunas;
        for (const QString& coluna : rows(QStringLiteral("select COLUMN_NAME, EXTRA from information_schema.COLUMNS"
                                                         " where TABLE_SCHEMA = '%1' and lower(TABLE_NAME) = '%2'"
                                                         " order by ORDINAL_POSITION")
                                              .arg(banco, tabela))) {
            const QStringList partes = coluna.split(QLatin1Char('|'));
            if (!(nuvem && partes.value(1).contains(QLatin1String("auto_increment"))))
                colunas << QStringLiteral("`%1`").arg(partes.value(0));
        }
        QStringList daTabela = rows(QStringLiteral("select %1 from %2").arg(colunas.join(QLatin1Char(',')), tabela));
        daTabela.sort();
        for (const QString& linha : daTabela)
            todas << tabela + QStringLiteral(": ") + linha;
    }
    return todas;
}

class Servidores : public testing::TestWithParam<Lado> {
protected:
    // A generated school on these servers, the cloud's tables in this
    // character set.
    static std::unique_ptr<TestDatabases> escola(const db::ConnectionSettings& local,
                                                 const db::ConnectionSettings& nuvem, const QString& charset)
    {
        auto dbs = std::make_unique<TestDatabases>(local, nuvem, charset);
        dbs->local(localPart());
        dbs->cloud(cloudPart());
        // Three announcements sent before, which guardians have read since.
        const QString cnpj = dbs->localRows(QStringLiteral("select cnpj from cadempresa limit 1"))
                                 .value(0)
                                 .remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const QString lidos = QStringLiteral(
            "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj%1)"
            " values ('Reunião às 19h', current_date - interval 1 day, '09:00:00', 'S', 900001, 'IMEI-1', '%2'%3),"
            " ('Reunião às 19h', current_date - interval 1 day, '09:00:01', 'S', 900002, 'IMEI-2', '%2'%4),"
            " ('Reunião às 19h', current_date - interval 1 day, '09:00:02', 'S', 900003, 'IMEI-3', '%2'%5)");
        dbs->local(lidos.arg(QStringLiteral(", Enviado"), cnpj, QStringLiteral(", 'S'"), QStringLiteral(", 'S'"),
                             QStringLiteral(", 'S'")));
        dbs->cloud(lidos.arg(QStringLiteral(", DtLido, HrLido"), cnpj, QStringLiteral(", current_date, '10:00:00'"),
                             QStringLiteral(", current_date - interval 1 day, '21:30:00'"),
                             QStringLiteral(", current_date, '07:15:00'")));
        return dbs;
    }

    // peraluz --ciclo on the school; with `travarNotas` the school's grades
    // stay locked by another session for that many seconds once the run
    // asks for them.
    static Resultado ciclo(TestDatabases& dbs, int travarNotas)
    {
        HeadlessProcess peraluz{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
        EXPECT_TRUE(peraluz.configure(dbs.localSettings(), dbs.cloudSettings(), {5, 30, 30}));
        db::Connection trava(QStringLiteral("trava das notas"));
        if (travarNotas > 0) {
            trava.settings() = dbs.localSettings();
            trava.connect();
            // This session outlives a short wait_timeout: the lock must hold.
            trava.execute(QStringLiteral("SET SESSION wait_timeout = 28800"));
            trava.execute(QStringLiteral("LOCK TABLES notas WRITE"));
        }
        peraluz.start({QStringLiteral("--ciclo")});
        if (travarNotas > 0) {
            // Until the extraction waits for the lock, then as long as asked.
            const QString esperando =
                QStringLiteral(
                    "select count(*) from information_schema.PROCESSLIST where DB = '%1' and STATE like '%metadata lock%'")
                    .arg(dbs.localName());
            for (int i = 0; i < 3000 && trava.query(esperando).value(0, 0)->toByteArray() == "0"; ++i)
                std::this_thread::sleep_for(20ms);
            std::this_thread::sleep_for(std::chrono::seconds(travarNotas));
            trava.execute(QStringLiteral("UNLOCK TABLES"));
        }
        const HeadlessProcess::Result result = peraluz.finish(300'000ms);
        EXPECT_TRUE(result.finished);
        Resultado resultado;
        resultado.saida = result.exitStatus == QProcess::NormalExit ? result.exitCode : -1;
        // Past the line that names the configuration, whose folder differs.
        resultado.out = result.out.section(QLatin1Char('\n'), 1);
        resultado.err = result.err;
        resultado.local = linhas(dbs, false);
        resultado.nuvem = linhas(dbs, true);
        return resultado;
    }

    // Thousands of rows: on a difference, say where it starts.
    static void mesmasLinhas(const char* onde, const QStringList& aqui, const QStringList& usual)
    {
        EXPECT_EQ(aqui.size(), usual.size()) << onde;
        for (qsizetype i = 0; i < std::min(aqui.size(), usual.size()); ++i) {
            if (aqui[i] != usual[i]) {
                ADD_FAILURE() << onde << ", row " << i << "\n this server:  " << aqui[i].toStdString()
                              << "\n usual server: " << usual[i].toStdString();
                return;
            }
        }
    }
};

TEST_P(Servidores, TheCycleLeavesTheRowsItLeavesOnTheUsualServer)
{
    const Lado& lado = GetParam();
    const int travarNotas = qEnvironmentVariableIntValue("PERALUZ_SERVIDORES_EXTRACAO_LENTA");
    const db::ConnectionSettings usual = support::referenceServer();
    const db::ConnectionSettings este = support::testServer();

    const auto usualDbs = escola(usual, usual, QStringLiteral("utf8mb4"));
    const auto dbs = escola(lado.local ? este : usual, lado.nuvem ? este : usual,
                            lado.nuvem ? qEnvironmentVariable("PERALUZ_TEST_CLOUD_CHARSET", QStringLiteral("utf8mb4"))
                                       : QStringLiteral("utf8mb4"));
    const Resultado esperado = ciclo(*usualDbs, travarNotas);
    ASSERT_EQ(esperado.saida, 0) << esperado.err.toStdString();
    // Something was written by each job, or the comparison proves nothing.
    ASSERT_TRUE(esperado.out.contains(QStringLiteral("comunicado(s) enviado(s)"))) << esperado.out.toStdString();
    ASSERT_FALSE(esperado.out.contains(QStringLiteral("  0 "))) << esperado.out.toStdString();

    const Resultado obtido = ciclo(*dbs, travarNotas);
    EXPECT_EQ(obtido.saida, 0);
    EXPECT_EQ(obtido.err, QString());
    EXPECT_EQ(obtido.out, esperado.out);
    mesmasLinhas("school", obtido.local, esperado.local);
    mesmasLinhas("cloud", obtido.nuvem, esperado.nuvem);
}

INSTANTIATE_TEST_SUITE_P(Lados, Servidores,
                         testing::Values(Lado{"escola", true, false}, Lado{"nuvem", false, true},
                                         Lado{"ambos", true, true}),
                         support::CaseName());

} // namespace
