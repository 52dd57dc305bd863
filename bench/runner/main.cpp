// One measured run of one publishing job, the old way or the program's own,
// on databases that scripts/bench prepared. Prints one line:
//   job way rows seconds peak_kib
//
//   peraluz-bench-run --job imei|comunicados|notas --way antigo|novo
//                     --local DB --cloud DB --cloud-port PORT [--limit N]
// The server's address and administrator come from PERALUZ_TEST_DB_*.

#include "Reference.h"

#include "app/Dialogs.h"
#include "app/Settings.h"
#include "app/UCadAparelho.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>
#include <map>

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
    const db::ConnectionSettings cloudSettings = server(options[QStringLiteral("--cloud")], cloudPort);
    const QString year = QString::number(QDate::currentDate().year());

    std::size_t rows = 0;
    QElapsedTimer clock;
    try {
        if (way == QLatin1String("antigo")) {
            db::Connection local;
            db::Connection cloud;
            local.settings() = localSettings;
            cloud.settings() = cloudSettings;
            local.connect();
            cloud.connect();
            clock.start();
            if (job == QLatin1String("imei"))
                rows = reference::aplicarTelefones(local, cloud, year, limit);
            else if (job == QLatin1String("comunicados"))
                rows = reference::enviarMensagens(local, cloud, limit);
            else
                reference::enviarNotas(local, cloud, year, limit, &rows);
        } else {
            app::ConsoleDialogs dialogs;
            TfrmCadAparelho::Environment environment;
            environment.settings.local = localSettings;
            environment.settings.localPasswords = {localSettings.password};
            environment.settings.cloud = cloudSettings;
            environment.settings.configFolder.clear();
            environment.dialogs = &dialogs;
            environment.exePath = QCoreApplication::applicationFilePath();
            environment.trayAvailable = false;
            environment.pause = [](int) {};
            TfrmCadAparelho window(environment);
            if (window.terminated())
                return 1;
            window.ConexaoRemota.connect();
            clock.start();
            if (job == QLatin1String("imei")) {
                window.AplicarTelefones();
                rows = window.qryLista.recordCount();
            } else if (job == QLatin1String("comunicados")) {
                window.EnviarMensagens();
                rows = window.qryEu.recordCount();
            } else {
                window.EnviarNotas();
                rows = window.eu.recordCount();
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("%s %s %zu %.3f %ld\n", qPrintable(job), qPrintable(way), rows, seconds, peakKib());
    return 0;
}
