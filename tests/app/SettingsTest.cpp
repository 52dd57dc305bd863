// peraluz.ini: where it is found and what it sets.

#include "TestPrinting.h"

#include "app/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void write(const QString& path, const QByteArray& content)
{
    // The destructor closes and flushes the file on return, so a load right after the call reads
    // all of it. ASSERT_TRUE leaves only this helper; the calling test carries on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(Settings, WithoutAFileTheBuiltInValuesHold)
{
    QTemporaryDir folder;
    // The variable takes precedence over the folder, so a value left in the developer's
    // environment would make the result depend on the machine.
    qunsetenv("PERALUZ_CONFIG");
    const app::Settings settings = app::Settings::load(folder.path());
    EXPECT_EQ(settings.source, QString());
    EXPECT_EQ(settings.local.server, QStringLiteral("localhost"));
    EXPECT_EQ(settings.local.port, 3306u);
    EXPECT_EQ(settings.local.user, QStringLiteral("root"));
    EXPECT_EQ(settings.localPasswords, (QStringList{QStringLiteral("4061748"), QStringLiteral("4061748qx")}));
    // The function names one absent key. With nothing set it is the server; the last case below,
    // with server and user given, gets the database.
    EXPECT_EQ(app::missingCloudSetting(settings), QStringLiteral("cloud/server"));
    EXPECT_GT(settings.local.readTimeout, 0u);
}

TEST(Settings, TheFileBesideTheExecutableOrTheOneTheEnvironmentNames)
{
    QTemporaryDir folder;
    // Some keys are left out, such as the local user and the cloud port, to show that each absent
    // key keeps its built-in value.
    write(QDir(folder.path()).filePath(QStringLiteral("peraluz.ini")),
          "[local]\nport=3307\ndatabase=colegio\npassword2=outra\nconfigFolder=/srv/peraluz\n"
          "[cloud]\nserver=nuvem.example\ndatabase=app\nuser=escola\npassword=segredo\n"
          "tls=sim\ntlsCa=/etc/peraluz/ca.pem\n"
          "[timeouts]\nconnect=5\nread=30\nwrite=40\n");
    qunsetenv("PERALUZ_CONFIG");
    app::Settings settings = app::Settings::load(folder.path());
    EXPECT_EQ(settings.local.port, 3307u);
    EXPECT_EQ(settings.local.database, QStringLiteral("colegio"));
    EXPECT_EQ(settings.local.user, QStringLiteral("root")); // not in the file
    // password2 replaces the second entry alone; the first stays built in.
    EXPECT_EQ(settings.localPasswords, (QStringList{QStringLiteral("4061748"), QStringLiteral("outra")}));
    EXPECT_EQ(settings.configFolder, QStringLiteral("/srv/peraluz"));
    EXPECT_EQ(settings.cloud.server, QStringLiteral("nuvem.example"));
    EXPECT_EQ(settings.cloud.port, 3306u);
    EXPECT_EQ(settings.cloud.connectTimeout, 5u);
    // The timeouts section serves both connections: read is checked on the local one, connect and
    // write on the cloud's.
    EXPECT_EQ(settings.local.readTimeout, 30u);
    EXPECT_EQ(settings.cloud.writeTimeout, 40u);
    EXPECT_EQ(app::missingCloudSetting(settings), QString());
    EXPECT_TRUE(settings.cloud.tls);
    // No key in the file sets this, so verification is on by default once tls is.
    EXPECT_TRUE(settings.cloud.tlsVerify);
    EXPECT_EQ(settings.cloud.tlsCaFile, QStringLiteral("/etc/peraluz/ca.pem"));
    EXPECT_FALSE(settings.local.tls);

    const QString elsewhere = QDir(folder.path()).filePath(QStringLiteral("outro.ini"));
    // The first file is still in the folder. Port 3306 below, not 3307, proves that the named file
    // replaces it and the two are not merged.
    write(elsewhere, "[cloud]\nserver=outra.example\nuser=escola\n");
    qputenv("PERALUZ_CONFIG", elsewhere.toUtf8());
    settings = app::Settings::load(folder.path());
    // Unset before the checks, so that later tests in this process do not inherit it.
    qunsetenv("PERALUZ_CONFIG");
    EXPECT_EQ(settings.source, elsewhere);
    EXPECT_EQ(settings.local.port, 3306u);
    EXPECT_EQ(app::missingCloudSetting(settings), QStringLiteral("cloud/database"));
}

} // namespace
