#pragma once

// One of the cloud's optional scripts (packaging/cloud), run by the
// command-line client as the cloud's administrator runs it.

#include "db/ConnectionSettings.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <utility>

namespace support {

// Runs the script at `path` in the database of `admin`. Returns the client's
// exit status and output; -1 when there is no client, or it did not finish.
inline std::pair<int, QString> runCloudScript(const db::ConnectionSettings& admin, const QString& path)
{
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    if (client.isEmpty())
        return {-1, QStringLiteral("no mariadb (or mysql) client")};
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), admin.password);
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setStandardInputFile(path);
    script.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                          QStringLiteral("--host=") + admin.server, QStringLiteral("--port=%1").arg(admin.port),
                          QStringLiteral("--user=") + admin.user, admin.database});
    if (!script.waitForFinished(60'000))
        return {-1, QStringLiteral("the client did not finish")};
    return {script.exitCode(), QString::fromUtf8(script.readAll())};
}

} // namespace support
