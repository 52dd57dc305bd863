#pragma once

// The cloud's optional script that gives each school a user of its own,
// loaded as its comments tell.

#include "db/ConnectionSettings.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace support {

// Runs the script in the cloud's database as its administrator, as the
// script's own comments tell.
inline void loadTheSchoolsScript(const db::ConnectionSettings& admin)
{
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    ASSERT_FALSE(client.isEmpty()) << "no mariadb (or mysql) client to run the cloud's script with";
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), admin.password);
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setStandardInputFile(QStringLiteral(PERALUZ_SOURCE_DIR "/packaging/cloud/usuario-por-escola.sql"));
    script.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                          QStringLiteral("--host=") + admin.server, QStringLiteral("--port=%1").arg(admin.port),
                          QStringLiteral("--user=") + admin.user, admin.database});
    ASSERT_TRUE(script.waitForFinished(60'000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
}

} // namespace support
