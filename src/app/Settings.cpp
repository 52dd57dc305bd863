#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace app {

Settings Settings::defaults()
{
    Settings settings;
    settings.local.server = QStringLiteral("localhost");
    settings.local.port = 3306;
    settings.local.database = QStringLiteral("escola");
    settings.local.user = QStringLiteral("root");
    settings.localPasswords = {QStringLiteral("4061748"), QStringLiteral("4061748qx")};
    settings.cloud.server.clear();
    settings.cloud.port = 3306;
#ifdef Q_OS_WIN
    settings.configFolder = QStringLiteral("C:\\bkp");
#else
    settings.configFolder = QStringLiteral("/etc/peraluz");
#endif
    return settings;
}

Settings Settings::load(const QString& exeFolder)
{
    const QString configured = qEnvironmentVariable("PERALUZ_CONFIG");
    return loadFile(configured.isEmpty() ? QDir(exeFolder).filePath(QStringLiteral("peraluz.ini")) : configured);
}

Settings Settings::loadFile(const QString& path)
{
    Settings settings = defaults();
    if (!QFileInfo::exists(path))
        return settings;
    settings.source = path;

    const QSettings ini(path, QSettings::IniFormat);
    const auto text = [&ini](const char* key, const QString& fallback) {
        return ini.value(QLatin1String(key), fallback).toString();
    };
    const auto number = [&ini](const char* key, unsigned fallback) {
        bool ok = false;
        const unsigned value = ini.value(QLatin1String(key)).toUInt(&ok);
        return ok ? value : fallback;
    };

    db::ConnectionSettings& local = settings.local;
    local.server = text("local/server", local.server);
    local.port = number("local/port", local.port);
    local.database = text("local/database", local.database);
    local.user = text("local/user", local.user);
    settings.localPasswords = {text("local/password", settings.localPasswords.value(0)),
                               text("local/password2", settings.localPasswords.value(1))};
    settings.configFolder = text("local/configFolder", settings.configFolder);

    db::ConnectionSettings& cloud = settings.cloud;
    cloud.server = text("cloud/server", cloud.server);
    cloud.port = number("cloud/port", cloud.port);
    cloud.database = text("cloud/database", cloud.database);
    cloud.user = text("cloud/user", cloud.user);
    cloud.password = text("cloud/password", cloud.password);
    const auto flag = [&ini](const char* key, bool fallback) {
        const QString value = ini.value(QLatin1String(key)).toString().trimmed().toLower();
        if (value.isEmpty())
            return fallback;
        return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("sim")
            || value == QLatin1String("yes") || value == QLatin1String("on");
    };
    cloud.tls = flag("cloud/tls", cloud.tls);
    cloud.tlsVerify = flag("cloud/tlsVerify", cloud.tlsVerify);
    cloud.tlsCaFile = text("cloud/tlsCa", cloud.tlsCaFile);

    for (db::ConnectionSettings* connection : {&local, &cloud}) {
        connection->connectTimeout = number("timeouts/connect", connection->connectTimeout);
        connection->readTimeout = number("timeouts/read", connection->readTimeout);
        connection->writeTimeout = number("timeouts/write", connection->writeTimeout);
    }
    return settings;
}

QString missingCloudSetting(const Settings& settings)
{
    // The order of the tests is the order in which gaps are named, one per call. The port is not
    // among them because it has a default.
    if (settings.cloud.server.isEmpty())
        return QStringLiteral("cloud/server");
    if (settings.cloud.database.isEmpty())
        return QStringLiteral("cloud/database");
    if (settings.cloud.user.isEmpty())
        return QStringLiteral("cloud/user");
    if (settings.cloud.password.isEmpty())
        return QStringLiteral("cloud/password");
    return {};
}

} // namespace app
