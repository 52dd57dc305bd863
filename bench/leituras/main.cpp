// What bringing back the read dates costs a school that has sent 100, 10,000
// and 100,000 announcements, with and without the cloud's index on
// (cnpj, DtLido) that packaging/cloud/indices.sql adds. Each school's cloud
// sits among the rows of 200 other schools; half of the school's rows were
// read long ago (on both sides), and ten guardians read one since the last
// run (before them, an hour with no new read, "sem_novas"); and, last, the
// first run ever of the school of 100,000. Prints one line per run:
//   run sent index cloud_rows_read bytes_down bytes_up rows_written seconds
// cloud_rows_read sums the cloud session's Handler_read_% counters around
// the run.
// The server comes from PERALUZ_TEST_DB_*, as for the tests.

#include "ComunicadosDeUmAno.h"
#include "TestDatabases.h"

#include "announcements/Leituras.h"
#include "db/Connection.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"
#include "relay/TcpProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const QString cnpj = QStringLiteral("12345678000199");

// The rows the session's statements read so far, by every access path.
std::uint64_t rowsRead(db::Connection& session)
{
    const db::ResultSet status = session.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Handler\\_read\\_%'"));
    std::uint64_t sum = 0;
    for (std::size_t r = 0; r < status.rowCount(); ++r)
        sum += status.value(r, 1)->toByteArray().toULongLong();
    return sum;
}

// One run, measured: its line of the table.
void medir(const char* nome, int sent, bool index, db::Connection& local, db::Connection& cloud,
           support::TcpProxy& line)
{
    jobs::SemAndamento progress;
    // What asking for the counters itself reads.
    const std::uint64_t counted = rowsRead(cloud);
    const std::uint64_t asking = rowsRead(cloud) - counted;
    const std::uint64_t readBefore = rowsRead(cloud);
    const support::TcpProxy::Traffic before = line.traffic();
    QElapsedTimer clock;
    clock.start();
    const announcements::ResultadoDasLeituras result = announcements::trazerLeituras(local, cloud, cnpj, progress,
                                                                                     jobs::semConcorrencia());
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const support::TcpProxy::Traffic after = line.traffic();
    const std::uint64_t readAfter = rowsRead(cloud) - asking;
    std::printf("%s %d %s %llu %zu %zu %zu %.3f%s\n", nome, sent, index ? "sim" : "nao",
                static_cast<unsigned long long>(readAfter - readBefore), after.down - before.down, after.up - before.up,
                result.novas, seconds,
                result.falha.isEmpty() ? "" : qPrintable(QStringLiteral(" falha: ") + result.falha));
    std::fflush(stdout);
}

// `first`: the school's first run ever, its rows without any read date and
// nothing remembered: every read row comes.
void run(int sent, bool index, bool first = false)
{
    support::TestDatabases dbs;
    // Other schools' rows in the cloud, then this school's.
    support::comunicadosDeUmAno(dbs, cnpj, sent, 200000);
    if (first)
        dbs.local(QStringLiteral("update cadcomunicado set DtLido = null, HrLido = null"));
    if (index)
        dbs.cloud(QStringLiteral("alter table cadcomunicado add index peraluz_comunicados_lidos (cnpj, DtLido)"));

    db::Connection local;
    local.settings() = dbs.localSettings();
    local.connect();
    jobs::prepararTabelas(local);
    support::TcpProxy line{dbs.cloudSettings().server.toStdString(),
                           static_cast<unsigned short>(dbs.cloudSettings().port)};
    db::Connection cloud;
    cloud.settings() = dbs.cloudSettings();
    cloud.settings().server = QStringLiteral("127.0.0.1");
    cloud.settings().port = line.port();
    cloud.connect();
    jobs::SemAndamento progress;
    // The run before, then an hour with nothing new since.
    if (!first) {
        announcements::trazerLeituras(local, cloud, cnpj, progress, jobs::semConcorrencia());
        medir("sem_novas", sent, index, local, cloud, line);
    }
    dbs.cloud(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '12:00:00'"
                             " where cnpj = '%1' and DtLido is null order by CodCli + 0 limit 10")
                  .arg(cnpj));

    medir(first ? "primeira" : "seguinte", sent, index, local, cloud, line);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    for (const int sent : {100, 10000, 100000}) {
        for (const bool index : {false, true})
            run(sent, index);
    }
    run(100000, true, true);
    return 0;
}
