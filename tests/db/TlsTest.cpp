// Encrypted connections: a MariaDB server of the test's own, with a
// certificate from a certificate authority made here.

#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <stdexcept>

#include <unistd.h>

namespace {

void run(const QString& program, const QStringList& arguments, const QString& folder,
         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                                  + QString::fromLocal8Bit(process.readAll()))
                                     .toStdString());
    }
}

// A port outside the range the kernel hands out to outgoing connections, as
// scripts/lib/private-mariadb.sh picks its server's: one the kernel gave and
// took back could go to any connection before the server binds it.
unsigned portOutsideEphemeralRange()
{
    unsigned low = 20000;
    unsigned high = 60000;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        const unsigned first = bounds.value(0).toUInt();
        const unsigned last = bounds.value(1).toUInt();
        if (first >= low + 2001) {
            high = first - 1;
        } else if (last != 0 && last + 2000 < 65000) {
            low = last + 1;
            high = 65000;
        }
    }
    return QRandomGenerator::global()->bounded(low, high + 1);
}

// A throw-away server that offers TLS with a certificate for 127.0.0.1,
// signed by a CA of its own; another CA and a certificate for another name
// are kept beside them.
class TlsServer {
public:
    TlsServer()
    {
        const QString dir = folder_.path();
        const auto openssl = [&](const QStringList& arguments) { run(QStringLiteral("openssl"), arguments, dir); };
        for (const char* ca : {"ca", "outra-ca"}) {
            openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                     QStringLiteral("-subj"), QStringLiteral("/CN=Peraluz %1 de teste").arg(QLatin1String(ca)),
                     QStringLiteral("-keyout"), QStringLiteral("%1.key").arg(QLatin1String(ca)), QStringLiteral("-out"),
                     QStringLiteral("%1.pem").arg(QLatin1String(ca))});
        }
        for (const auto& [name, altName] :
             {std::pair{"servidor", "IP:127.0.0.1"}, std::pair{"outro-nome", "DNS:outro.test"}}) {
            QFile extensions(QDir(dir).filePath(QStringLiteral("%1.ext").arg(QLatin1String(name))));
            extensions.open(QIODevice::WriteOnly);
            extensions.write(QByteArray("subjectAltName=") + altName + '\n');
            extensions.close();
            openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                     QStringLiteral("-nodes"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=%1").arg(QLatin1String(altName).mid(3)), QStringLiteral("-keyout"),
                     QStringLiteral("%1.key").arg(QLatin1String(name)), QStringLiteral("-out"),
                     QStringLiteral("%1.csr").arg(QLatin1String(name))});
            openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     QStringLiteral("%1.csr").arg(QLatin1String(name)), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                     QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                     QStringLiteral("%1.ext").arg(QLatin1String(name)), QStringLiteral("-out"),
                     QStringLiteral("%1.pem").arg(QLatin1String(name))});
        }
        // The server reads these two paths; swapping their contents and
        // flushing changes the certificate it presents.
        QFile::copy(path("servidor.pem"), path("cert.pem"));
        QFile::copy(path("servidor.key"), path("cert.key"));

        // What the installation and the server both take.
        QStringList both;
        if (geteuid() == 0)
            both << QStringLiteral("--user=root");
        // Temporary tables of its own: servers of tests that run side by side
        // would otherwise share /tmp, and one's start-up can remove a file of
        // another's.
        QDir(dir).mkdir(QStringLiteral("tmp"));
        both << QStringLiteral("--tmpdir=") + path("tmp");
        run(QStringLiteral("mariadb-install-db"),
            QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + path("data"),
                        QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db"),
                        QStringLiteral("--force")}
                + both,
            dir);

        // The server's port is drawn outside the range the kernel hands out
        // to outgoing connections; another test's server may still draw the
        // same one and bind it first, and then this one starts again on
        // another.
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = portOutsideEphemeralRange();
            QFile::rename(path("error.log"), path("error.log.%1").arg(attempt));
            server_.start(QStringLiteral("mariadbd"),
                          QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + path("data"),
                                      QStringLiteral("--socket=") + path("mysqld.sock"),
                                      QStringLiteral("--pid-file=") + path("mysqld.pid"),
                                      QStringLiteral("--log-error=") + path("error.log"),
                                      QStringLiteral("--bind-address=127.0.0.1"),
                                      QStringLiteral("--port=%1").arg(port_), QStringLiteral("--skip-name-resolve"),
                                      QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-buffer-pool-size=32M"),
                                      QStringLiteral("--ssl-ca=") + path("ca.pem"),
                                      QStringLiteral("--ssl-cert=") + path("cert.pem"),
                                      QStringLiteral("--ssl-key=") + path("cert.key")}
                              + both);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (server_.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
                try {
                    sql(QStringLiteral("SELECT 1"));
                    return;
                } catch (const std::runtime_error&) {
                    // Also how the process's end gets noticed, with no event loop.
                    server_.waitForFinished(100);
                }
            }
            if (server_.state() != QProcess::NotRunning || !log().contains("Address already in use"))
                break;
        }
        throw std::runtime_error("the TLS test server did not start:\n" + log().toStdString());
    }
    ~TlsServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(30'000))
            server_.kill();
        server_.waitForFinished();
    }

    QString path(const char* name) const { return QDir(folder_.path()).filePath(QLatin1String(name)); }
    // "AB:CD:...", as openssl prints a certificate's SHA-1 fingerprint.
    QString fingerprint(const char* certificate) const
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                       QStringLiteral("-sha1"), QStringLiteral("-in"), path(certificate)});
        openssl.waitForFinished(30'000);
        const QString line = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();
        return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    }
    db::ConnectionSettings settings() const
    {
        db::ConnectionSettings settings;
        settings.server = QStringLiteral("127.0.0.1");
        settings.port = port_;
        settings.user = QStringLiteral("root");
        settings.connectTimeout = 5;
        settings.readTimeout = 10;
        settings.writeTimeout = 10;
        return settings;
    }
    // Presents the certificate issued for another name from now on.
    void presentOtherName()
    {
        QFile::remove(path("cert.pem"));
        QFile::remove(path("cert.key"));
        QFile::copy(path("outro-nome.pem"), path("cert.pem"));
        QFile::copy(path("outro-nome.key"), path("cert.key"));
        sql(QStringLiteral("FLUSH SSL"));
    }

private:
    // Runs statements as root over the server's own socket, which no other
    // server can answer on.
    void sql(const QString& statements) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"MYSQL_PWD", "MYSQL_HOST", "MYSQL_TCP_PORT", "MYSQL_UNIX_PORT"})
            environment.remove(QLatin1String(variable));
        run(QStringLiteral("mariadb"),
            {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + path("mysqld.sock"),
             QStringLiteral("--user=root"), QStringLiteral("--connect-timeout=5"),
             QStringLiteral("--execute=") + statements},
            folder_.path(), environment);
    }
    QByteArray log() const
    {
        QFile file(path("error.log"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QTemporaryDir folder_;
    QProcess server_;
    unsigned port_ = 0;
};

class TlsTest : public testing::Test {
protected:
    // Started by the first test that needs it; a server that cannot start is
    // a failure of that test, not a reason to skip the others.
    void SetUp() override
    {
        if (server)
            return;
        try {
            server = new TlsServer;
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static db::ConnectionSettings encrypted(const char* ca)
    {
        db::ConnectionSettings settings = server->settings();
        settings.tls = true;
        settings.tlsVerify = true;
        settings.tlsCaFile = server->path(ca);
        return settings;
    }
    static QString cipherOf(db::Connection& connection)
    {
        const db::ResultSet result = connection.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
        return QString::fromUtf8(result.value(0, 1)->toByteArray());
    }
    static QString refusal(const db::ConnectionSettings& settings)
    {
        db::Connection connection;
        connection.settings() = settings;
        try {
            connection.connect();
        } catch (const db::Error& error) {
            return error.message();
        }
        return {};
    }

    static TlsServer* server;
};
TlsServer* TlsTest::server = nullptr;

TEST_F(TlsTest, AVerifiedServerIsTalkedToEncrypted)
{
    db::Connection connection;
    connection.settings() = encrypted("ca.pem");
    connection.connect();
    EXPECT_FALSE(cipherOf(connection).isEmpty());
}

TEST_F(TlsTest, ACertificateFromAnotherAuthorityIsRefused)
{
    EXPECT_FALSE(refusal(encrypted("outra-ca.pem")).isEmpty());
}

TEST_F(TlsTest, ACertificateForAnotherNameIsTakenOnlyWithItsFingerprintPinned)
{
    server->presentOtherName();
    EXPECT_FALSE(refusal(encrypted("ca.pem")).isEmpty());

    db::ConnectionSettings unverified = encrypted("ca.pem");
    unverified.tlsVerify = false;
    EXPECT_TRUE(refusal(unverified).contains(QStringLiteral("tlsFingerprint"))) << refusal(unverified).toStdString();

    // Another certificate's fingerprint: whoever presents this one is not
    // the server that was pinned.
    unverified.tlsFingerprint = server->fingerprint("servidor.pem");
    EXPECT_FALSE(refusal(unverified).isEmpty());

    // As openssl prints it, and as bare hexadecimal digits in lower case.
    const QString pinned = server->fingerprint("outro-nome.pem");
    for (const QString& written : {pinned, pinned.toLower().remove(QLatin1Char(':'))}) {
        SCOPED_TRACE(written.toStdString());
        unverified.tlsFingerprint = written;
        db::Connection connection;
        connection.settings() = unverified;
        connection.connect();
        EXPECT_FALSE(cipherOf(connection).isEmpty());
    }
}

TEST_F(TlsTest, AFingerprintPerServerOfTheList)
{
    server->presentOtherName();
    db::ConnectionSettings settings = encrypted("ca.pem");
    settings.tlsVerify = false;
    // The first entry refuses the connection (nobody listens on port 1); the
    // second is this server, pinned by the second fingerprint.
    settings.server = QStringLiteral("127.0.0.1:1, 127.0.0.1");
    const QString first = server->fingerprint("servidor.pem");
    const QString second = server->fingerprint("outro-nome.pem");
    settings.tlsFingerprint = first + QStringLiteral(", ") + second;
    EXPECT_EQ(refusal(settings), QString());

    // Swapped, the server that answers presents another certificate.
    settings.tlsFingerprint = second + QStringLiteral(",") + first;
    EXPECT_FALSE(refusal(settings).isEmpty());

    // Three for two servers: which one is whose cannot be told.
    settings.tlsFingerprint = first + QStringLiteral(",") + second + QStringLiteral(",") + second;
    EXPECT_TRUE(refusal(settings).contains(QStringLiteral("3 impressões digitais para 2 servidores")))
        << refusal(settings).toStdString();
}

TEST_F(TlsTest, RequiredTlsRefusesAServerWithoutItInsteadOfPlainText)
{
    // The suite's shared server offers no TLS, and whoever stands between
    // us and a server can strip it the same way. Each way to check the
    // certificate, and none.
    struct Case {
        const char* name;
        bool verify;
        bool pinned;
    };
    for (const Case& check : {Case{"certificate checked", true, false}, Case{"fingerprint pinned", false, true},
                              Case{"both", true, true}, Case{"neither", false, false}}) {
        SCOPED_TRACE(check.name);
        db::ConnectionSettings plain = support::testServer();
        plain.tls = true;
        plain.tlsVerify = check.verify;
        plain.tlsCaFile = server->path("ca.pem");
        if (check.pinned)
            plain.tlsFingerprint = server->fingerprint("servidor.pem");
        const QString message = refusal(plain);
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(message.contains(plain.password));
    }

    db::ConnectionSettings plain = support::testServer();
    EXPECT_EQ(refusal(plain), QString());
}

} // namespace
