// One measured run of one publishing job, the old way or the program's own,
// on databases that scripts/bench prepared. Prints one line:
//   job way rows seconds peak_kib started_ms ended_ms
// (the last two: when the job started and ended, in milliseconds since the
// epoch).
//
//   peraluz-bench-run --job imei|comunicados|notas --way antigo|novo
//                     --local DB --cloud DB --cloud-port PORT [--limit N]
//                     [--compress sim|nao]
// --compress sets the program's cloud connection (the default is the
// program's own); the old way never compresses, as it never did.
//   peraluz-bench-run --default-compress
// prints the program's default for the cloud connection: sim or nao.
//
// The program's way also takes --job ciclo, the three jobs in the order of
// the unattended run, and --job publicar, its two that publish (the
// announcements, then the grades); their rows are the grades extracted. So
// that many
// runs can start their jobs at one moment, --ready FILE --go FILE: once
// started and connected it creates the first file, then waits for the
// second to exist.
// The server's address and administrator come from PERALUZ_TEST_DB_*.
//
// The program's way runs each job as the window's routine does (the one
// behind its button, or the hourly run's), on the program's own two
// connections and without a window: each job takes the school's lock and
// writes its run's record, and the window's lists are read as it reads them.

#include "Reference.h"

#include "announcements/Envio.h"
#include "announcements/Leituras.h"
#include "announcements/Quadro.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "devices/Aplicacao.h"
#include "grades/Publicacao.h"
#include "jobs/Andamento.h"
#include "jobs/Historico.h"
#include "jobs/Trava.h"
#include "program/Dialogs.h"
#include "program/Environment.h"
#include "program/Settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace {

db::ConnectionSettings server(const QString& database, unsigned port)
{
    db::ConnectionSettings settings;
    settings.server = qEnvironmentVariable("PERALUZ_TEST_DB_HOST");
    settings.port = port;
    settings.user = qEnvironmentVariable("PERALUZ_TEST_DB_USER");
    settings.password = qEnvironmentVariable("PERALUZ_TEST_DB_PASSWORD");
    settings.database = database;
    settings.readTimeout = 600;
    settings.writeTimeout = 600;
    return settings;
}

long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A job's progress where nobody watches: the refused statements are kept as
// the "ERROS" list shows them (each statement, a blank line, two blanks),
// and events are handled between statements as the window handles them.
class AndamentoDaMedida : public jobs::Andamento {
public:
    void inicio(int) override {}
    void posicao(int) override {}
    void rotulos(const QStringList&) override {}
    void recusada(const QStringList& comando) override
    {
        erros << comando.join(QLatin1Char('\n')) + QLatin1Char('\n') << QStringLiteral(" ") << QStringLiteral(" ");
    }
    void eventos() override { QCoreApplication::processEvents(); }

    QStringList erros;
};

// One of the window's jobs: the school's lock, taken without waiting, and
// the run's record, ended as done when the job is (a job that raises leaves
// it to be ended as failed).
class Tarefa {
public:
    Tarefa(db::Connection& local, const QString& nome)
        : trava_(local.settings(), nome, std::chrono::seconds(0))
        , execucao_(trava_, nome)
    {
    }
    jobs::TravaDaEscola& vez() { return trava_; }
    jobs::Execucao& execucao() { return execucao_; }

private:
    jobs::TravaDaEscola trava_;
    jobs::Execucao execucao_;
};

// The program's jobs on the school's database and the cloud, as the
// window's routines run them.
class Jobs {
public:
    Jobs(db::Connection& local, db::Connection& cloud, QString year)
        : local_(local)
        , cloud_(cloud)
        , year_(std::move(year))
    {
    }

    // Every device of the cloud's list into the students (the device list
    // searched for nothing, then walked). Returns the devices listed.
    std::size_t aplicarTelefones()
    {
        db::Query lista(QStringLiteral("qryLista"), cloud_);
        lista.setSql(devices::sqlPesquisa(cloud_.escape(QString())));
        lista.open();
        lista.first();
        Tarefa tarefa(local_, QStringLiteral("gravação dos IMEIs nos alunos"));
        tarefa.execucao().etapa(jobs::Etapa::Imeis);
        devices::Aplicacao aplicacao(local_, year_, andamento, tarefa.vez());
        const std::size_t verificados = aplicacao.aplicarLista(lista);
        tarefa.execucao().aparelhos(verificados, aplicacao.gravadas());
        tarefa.execucao().concluida();
        andamento.eventos();
        return lista.recordCount();
    }

    // The pending announcements up, the read dates down, then the
    // "LEITURAS" tab's lists read again. Returns the rows found pending.
    std::size_t enviarMensagens()
    {
        Tarefa tarefa(local_, QStringLiteral("envio de comunicados"));
        tarefa.execucao().etapa(jobs::Etapa::Comunicados);
        announcements::Envio envio(local_, cloud_, announcements::arquivoAntigoEmVoo(QString()), andamento,
                                   tarefa.vez());
        try {
            envio.executar();
        } catch (...) {
            tarefa.execucao().comunicados(envio.enviados());
            throw;
        }
        tarefa.execucao().comunicados(envio.enviados());
        announcements::trazerLeituras(local_, cloud_, andamento, tarefa.vez());
        try {
            const std::vector<announcements::LinhaDoQuadro> quadro = announcements::quadroDeLeituras(local_);
            if (!quadro.empty())
                announcements::leiturasDoComunicado(local_, quadro.front());
        } catch (const db::Error&) {
            // The window keeps what its lists showed.
        }
        tarefa.execucao().concluida();
        return envio.pendentes();
    }

    // The school year's grades. Returns the rows extracted.
    std::size_t enviarNotas()
    {
        Tarefa tarefa(local_, QStringLiteral("publicação das notas"));
        tarefa.execucao().etapa(jobs::Etapa::Notas);
        grades::Publicacao publicacao(local_, cloud_, andamento, tarefa.vez());
        publicacao.executar(year_);
        const std::size_t extraidas = publicacao.resultado().extraidas;
        const std::size_t recusadas = publicacao.resultado().recusadas.size();
        tarefa.execucao().notas(extraidas - recusadas, recusadas);
        tarefa.execucao().concluida();
        recusadas_ = static_cast<int>(recusadas);
        return extraidas;
    }

    int recusadas() const { return recusadas_; }

    AndamentoDaMedida andamento;

private:
    db::Connection& local_;
    db::Connection& cloud_;
    QString year_;
    int recusadas_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    std::map<QString, QString> options;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("--default-compress")) {
        std::printf("%s\n", program::Settings::defaults().cloud.compress ? "sim" : "nao");
        return 0;
    }
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2)
        options[arguments[i]] = arguments[i + 1];
    const QString job = options[QStringLiteral("--job")];
    const QString way = options[QStringLiteral("--way")];
    const unsigned cloudPort = options[QStringLiteral("--cloud-port")].toUInt();
    const unsigned serverPort = qEnvironmentVariable("PERALUZ_TEST_DB_PORT").toUInt();
    const std::size_t limit = options.count(QStringLiteral("--limit"))
                                ? options[QStringLiteral("--limit")].toULongLong()
                                : reference::semLimite;
    const db::ConnectionSettings localSettings = server(options[QStringLiteral("--local")], serverPort);
    db::ConnectionSettings cloudSettings = server(options[QStringLiteral("--cloud")], cloudPort);
    const bool compress = options.count(QStringLiteral("--compress"))
                            ? options[QStringLiteral("--compress")] == QLatin1String("sim")
                            : program::Settings::defaults().cloud.compress;
    const QString year = QString::number(QDate::currentDate().year());

    std::size_t rows = 0;
    int refused = 0; // grades the cloud refused: the error list's statements go to stderr
    QElapsedTimer clock;
    qint64 started = 0;
    try {
        if (way == QLatin1String("antigo")) {
            db::Connection local;
            db::Connection cloud;
            local.settings() = localSettings;
            cloud.settings() = cloudSettings;
            local.connect();
            cloud.connect();
            started = QDateTime::currentMSecsSinceEpoch();
            clock.start();
            if (job == QLatin1String("imei"))
                rows = reference::aplicarTelefones(local, cloud, year, limit);
            else if (job == QLatin1String("comunicados"))
                rows = reference::enviarMensagens(local, cloud, limit);
            else
                reference::enviarNotas(local, cloud, year, limit, &rows);
        } else {
            program::ConsoleDialogs dialogs;
            program::Environment environment;
            environment.settings.local = localSettings;
            environment.settings.localPasswords = {localSettings.password};
            environment.settings.cloud = cloudSettings;
            environment.settings.cloud.compress = compress;
            environment.settings.configFolder.clear();
            environment.dialogs = &dialogs;
            environment.exePath = QCoreApplication::applicationFilePath();
            // The window's start-up: the school's database, the columns the
            // announcements need, the program's own tables and the runs'
            // history.
            db::Connection local(QStringLiteral("ConexaoLocal"));
            db::Connection cloud(QStringLiteral("ConexaoRemota"));
            program::configureConnections(local, cloud, environment);
            QString failure;
            if (!program::connectLocal(local, environment, &failure)) {
                dialogs.warn(program::localConnectionFailed(failure));
                return 1;
            }
            db::Query qryEu(QStringLiteral("qryEu"), local);
            program::addAnnouncementColumns(qryEu);
            program::prepareProgramTables(local, dialogs);
            jobs::prepararHistorico(local);
            cloud.connect();
            if (options.count(QStringLiteral("--ready"))) {
                QFile ready(options[QStringLiteral("--ready")]);
                if (!ready.open(QIODevice::WriteOnly))
                    return 1;
                ready.close();
                const QString go = options[QStringLiteral("--go")];
                while (!QFileInfo::exists(go))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            Jobs jobs(local, cloud, year);
            started = QDateTime::currentMSecsSinceEpoch();
            clock.start();
            if (job == QLatin1String("ciclo") || job == QLatin1String("publicar")) {
                if (job == QLatin1String("ciclo"))
                    jobs.aplicarTelefones();
                jobs.enviarMensagens();
                rows = jobs.enviarNotas();
            } else if (job == QLatin1String("imei")) {
                rows = jobs.aplicarTelefones();
            } else if (job == QLatin1String("comunicados")) {
                rows = jobs.enviarMensagens();
            } else {
                rows = jobs.enviarNotas();
            }
            refused = jobs.recusadas();
            if (refused > 0)
                std::fprintf(stderr, "%d nota(s) recusada(s):\n%s\n", refused,
                             qPrintable(jobs.andamento.erros.join(QLatin1Char('\n'))));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const qint64 ended = QDateTime::currentMSecsSinceEpoch();
    std::printf("%s %s %zu %.3f %ld %lld %lld\n", qPrintable(job), qPrintable(way), rows, seconds, peakKib(),
                static_cast<long long>(started), static_cast<long long>(ended));
    return refused > 0 ? 6 : 0;
}
