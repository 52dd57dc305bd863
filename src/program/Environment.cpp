/*
 * Turns the program's settings into database connections and start-up tables. ofThisProgram()
 * loads the settings, configureConnections() copies them and the session hooks into both
 * connections, and connectLocal() then replaces the local server and database with what
 * localTarget() worked out and tries the passwords. connectLocal() sets neither the port nor the
 * user, so configureConnections() has to come first; called afterwards, it would put the settings'
 * own server back.
 */
#include "program/Environment.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "grades/Notas.h"
#include "jobs/TabelasDoPrograma.h"
#include "program/ConfigFiles.h"
#include "program/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace program {

QString clientPluginFolder()
{
#ifdef Q_OS_WIN
    // applicationDirPath() needs the QCoreApplication object to exist already.
    return QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugin")));
#else
    return {};
#endif
}

std::optional<Environment> Environment::ofThisProgram(Dialogs& dialogs)
{
    Environment environment;
    environment.exePath = QCoreApplication::applicationFilePath();
    environment.places = ConfigPlaces::ofThisProcess(QFileInfo(environment.exePath).absolutePath());
    try {
        environment.settings = Settings::load(environment.places);
    } catch (const SettingsError& error) {
        dialogs.error(applicationTitle(environment.exePath), error.message());
        return std::nullopt;
    }
    // Only the pointer is kept, so the dialogs must outlive the Environment.
    environment.dialogs = &dialogs;
    return environment;
}

QString applicationTitle(const QString& exePath)
{
    QString name = QFileInfo(exePath).fileName();
    // "PERALUZ.novo.exe" is cut to "PERALUZ" here and returned as "Peraluz"; a name without a dot
    // is kept whole.
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

void configureConnections(db::Connection& local, db::Connection& cloud, const Environment& environment)
{
    local.settings() = environment.settings.local;
    cloud.settings() = environment.settings.cloud;
    // Set after the two copies above, which would overwrite it.
    local.settings().pluginFolder = cloud.settings().pluginFolder = clientPluginFolder();
    // Each of our sessions sits idle while the other server works: the
    // cloud's while the school's server runs the extraction, the school's
    // while the cloud takes the rows. A server that drops idle sessions
    // sooner than its default of eight hours would drop ours half-way; they
    // wait at least that long. And every session with the school's server,
    // the first and each one opened again after a loss, is as the grades'
    // extraction needs it. One statement each, on connecting.
    const QString paciente = QStringLiteral("wait_timeout = GREATEST(@@SESSION.wait_timeout, 28800)");
    // With GREATEST a session at 600 seconds rises to 28800, while one at 86400 keeps its own
    // value. The hook holds the text by copy, as it runs long after this function has returned.
    local.afterConnect = [paciente](db::Connection& session) {
        session.execute(QStringLiteral("SET SESSION %1, %2").arg(paciente, grades::modoDaSessaoLocal()));
    };
    cloud.afterConnect = [paciente](db::Connection& session) {
        session.execute(QStringLiteral("SET SESSION ") + paciente);
    };
    // The hook takes its own copy of the settings: it runs at a later connect, when the caller's
    // Environment may be gone. Changes made to the Environment in between do not reach it.
    const Settings settings = environment.settings;
    cloud.beforeConnect = [settings] {
        const QString missing = missingCloudSetting(settings);
        if (!missing.isEmpty()) {
            const QString file = settings.source.isEmpty() ? QStringLiteral("peraluz.ini") : settings.source;
            throw db::Error(
                QStringLiteral("A conexão com a nuvem não está configurada: falta \"%1\" em %2").arg(missing, file));
        }
    };
}

LocalTarget localTarget(const Environment& environment)
{
    const Settings& settings = environment.settings;
    // A copy, so that the executable's folder can follow exePath without changing the caller's
    // Environment.
    ConfigPlaces places = environment.places;
    places.exeFolder = QFileInfo(environment.exePath).absolutePath();
    LocalTarget target;
    target.settingsFrom = settings.source.isEmpty() ? QStringLiteral("valor padrão")
                                                    : QStringLiteral("de ") + settings.source;
    // The settings' values come first, as the answer for whatever the two text files leave open.
    target.server = settings.local.server.isEmpty() ? QStringLiteral("localhost") : settings.local.server;
    target.serverFrom = target.settingsFrom;
    target.database = settings.local.database;
    target.databaseFrom = target.settingsFrom;
    if (!settings.source.isEmpty())
        target.files << settings.source;
    // Each file replaces only its own half: with sys.txt alone, the server is that file's and the
    // database stays the settings' one.
    if (const auto server = findConfigLine(QStringLiteral("sys.txt"), places, settings.configFolder)) {
        target.server = server->text;
        target.serverFrom = QStringLiteral("de ") + server->path;
        target.files << server->path;
    }
    if (const auto database = findConfigLine(QStringLiteral("banco.txt"), places, settings.configFolder)) {
        target.database = database->text;
        target.databaseFrom = QStringLiteral("de ") + database->path;
        target.files << database->path;
    }
    target.files << namedFiles(settings);
    // Runs once the list is complete, so that each file is checked. warnedFiles and warnings grow
    // together: the same position in both speaks of the same file.
    for (const QString& file : std::as_const(target.files)) {
        const QString warning = places.openFolderWarning(file);
        if (!warning.isEmpty()) {
            target.warnedFiles << file;
            target.warnings << warning;
        }
    }
    return target;
}

bool connectLocal(db::Connection& local, const Environment& environment, QString* failure)
{
    const Settings& settings = environment.settings;
    // Stands outside the try below, so a configuration file that cannot be read raises to the
    // caller and does not pass for a refused password.
    const LocalTarget target = localTarget(environment);
    local.settings().server = target.server;
    local.settings().database = target.database;

    QString refusal;
    // The password that was accepted stays in the connection's settings. Any db::Error moves on to
    // the next one, so the message kept is that of the last attempt; with no password configured,
    // no connection is tried.
    for (const QString& password : settings.localPasswords) {
        local.settings().password = password;
        try {
            local.connect();
            return true;
        } catch (const db::Error& error) {
            // The next password, if any.
            refusal = error.message();
        }
    }
    if (failure) {
        // The server's message goes in with the last arg() call, so that a "%1" inside it is not
        // taken for a place to fill.
        const db::ConnectionSettings& tried = local.settings();
        *failure = QStringLiteral("Servidor %1 (%2), porta %3, banco %4 (%5), usuário %6 (%7): %8")
                       .arg(target.server, target.serverFrom)
                       .arg(tried.port)
                       .arg(target.database, target.databaseFrom, tried.user, target.settingsFrom,
                            refusal.isEmpty() ? QStringLiteral("nenhuma senha configurada") : refusal);
    }
    return false;
}

QString localConnectionFailed(const QString& failure)
{
    return QStringLiteral("Não foi possível conectar ao banco de dados.\n") + failure;
}

void addAnnouncementColumns(db::Query& query)
{
    // Two statements and not one, so that a column already there does not keep the other from
    // being added.
    for (const QString& change : {QStringLiteral("alter table cadcomunicado add dtParaEnvio date"),
                                  QStringLiteral("alter table cadcomunicado add envioImediato char(1) default 'N'")}) {
        // The same query serves both changes: the previous text has to go before the next is
        // added.
        query.close();
        query.clearSql();
        query.addSql(change);
        try {
            query.execSql();
        } catch (const db::Error&) {
            // Already there after the first start-up.
        }
    }
}

} // namespace program

namespace program {

bool prepareProgramTables(db::Connection& local, Dialogs& dialogs)
{
    try {
        jobs::prepararTabelas(local);
        return true;
    } catch (const db::Error& error) {
        // Other exceptions than db::Error pass to the caller. Database and user are read from the
        // connection, so the text names the ones connectLocal() settled on.
        dialogs.warn(QStringLiteral("Não foi possível criar as tabelas do Peraluz (peraluz_*) no banco %1: %2\n"
                                    "Os comunicados, as notas e os IMEIs não serão enviados enquanto o usuário %3"
                                    " do banco local não puder criar tabelas nele.")
                         .arg(local.settings().database, error.message(), local.settings().user));
        return false;
    }
}

} // namespace program
