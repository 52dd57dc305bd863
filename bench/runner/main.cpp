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

#include "Reference.h"

#include "app/UCadAparelho.h"
#include "program/Dialogs.h"
#include "program/Settings.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextStream>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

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

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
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
            TfrmCadAparelho::Environment environment;
            environment.settings.local = localSettings;
            environment.settings.localPasswords = {localSettings.password};
            environment.settings.cloud = cloudSettings;
            environment.settings.cloud.compress = compress;
            environment.settings.configFolder.clear();
            environment.dialogs = &dialogs;
            environment.exePath = QCoreApplication::applicationFilePath();
            environment.trayAvailable = false;
            environment.pause = [](int) {};
            TfrmCadAparelho window(environment);
            if (window.terminated())
                return 1;
            window.ConexaoRemota.connect();
            if (options.count(QStringLiteral("--ready"))) {
                QFile ready(options[QStringLiteral("--ready")]);
                if (!ready.open(QIODevice::WriteOnly))
                    return 1;
                ready.close();
                const QString go = options[QStringLiteral("--go")];
                while (!QFileInfo::exists(go))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            started = QDateTime::currentMSecsSinceEpoch();
            clock.start();
            if (job == QLatin1String("ciclo") || job == QLatin1String("publicar")) {
                if (job == QLatin1String("ciclo"))
                    window.AplicarTelefones();
                window.EnviarMensagens();
                window.EnviarNotas();
                rows = window.notasExtraidas();
            } else if (job == QLatin1String("imei")) {
                window.AplicarTelefones();
                rows = window.qryLista.recordCount();
            } else if (job == QLatin1String("comunicados")) {
                window.EnviarMensagens();
                rows = window.comunicadosPendentes();
            } else {
                window.EnviarNotas();
                rows = window.notasExtraidas();
            }
            refused = window.notasRecusadas();
            if (refused > 0)
                std::fprintf(stderr, "%d nota(s) recusada(s):\n%s\n", refused, qPrintable(window.Memo2->toPlainText()));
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
