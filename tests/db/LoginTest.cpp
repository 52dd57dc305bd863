// How the password travels is not the server's choice: a fake server that
// asks for a way to log in which hands it the password must not get it.

#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <future>
#include <thread>

namespace {

QByteArray packet(const QByteArray& payload, char sequence)
{
    QByteArray framed;
    const auto size = static_cast<quint32>(payload.size());
    framed.append(static_cast<char>(size & 0xff));
    framed.append(static_cast<char>((size >> 8) & 0xff));
    framed.append(static_cast<char>((size >> 16) & 0xff));
    framed.append(sequence);
    return framed + payload;
}

// The server's first packet, protocol 10, offering no TLS and logging in by
// `plugin`.
QByteArray greeting(const QByteArray& plugin)
{
    const quint32 capabilities = 0x1 /* long password */ | 0x2 | 0x4 | 0x8 /* with database */ | 0x200 /* 4.1 */
                               | 0x2000 /* transactions */ | 0x8000 /* secure connection */ | 0x20000
                               | 0x80000 /* plugin auth */
                               | 0x200000 /* length-encoded auth data */;
    QByteArray payload;
    payload.append('\x0a');
    payload.append("10.11.0-falso");
    payload.append('\0');
    payload.append(QByteArray("\x07\x00\x00\x00", 4));
    payload.append("abcdefgh");
    payload.append('\0');
    payload.append(static_cast<char>(capabilities & 0xff));
    payload.append(static_cast<char>((capabilities >> 8) & 0xff));
    payload.append('\x2d');
    payload.append(QByteArray("\x02\x00", 2));
    payload.append(static_cast<char>((capabilities >> 16) & 0xff));
    payload.append(static_cast<char>((capabilities >> 24) & 0xff));
    payload.append('\x15');
    payload.append(QByteArray(10, '\0'));
    payload.append("ijklmnopqrst");
    payload.append('\0');
    payload.append(plugin);
    payload.append('\0');
    return packet(payload, 0);
}

// Listens on loopback for one client, greets it as `greetWith`, and after its
// answer, when `switchTo` is set, asks it to log in that way instead. Keeps
// every byte the client sent.
class FakeServer {
public:
    FakeServer(QByteArray greetWith, QByteArray switchTo)
    {
        std::promise<unsigned> listening;
        std::future<unsigned> port = listening.get_future();
        thread_ = std::thread([this, &listening, greetWith = std::move(greetWith), switchTo = std::move(switchTo)] {
            serve(listening, greetWith, switchTo);
        });
        port_ = port.get();
    }
    ~FakeServer()
    {
        if (thread_.joinable())
            thread_.join();
    }

    unsigned port() const { return port_; }
    // Waits for the client to give up; a client that never came is not
    // waited for.
    QByteArray received()
    {
        clientDone_ = true;
        if (thread_.joinable())
            thread_.join();
        return received_;
    }

private:
    void serve(std::promise<unsigned>& listening, const QByteArray& greetWith, const QByteArray& switchTo)
    {
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost);
        listening.set_value(listener.serverPort());
        // A client that connected is queued by the time its connect returns.
        while (!listener.waitForNewConnection(50)) {
            if (clientDone_ && !listener.waitForNewConnection(0))
                return;
        }
        QTcpSocket* client = listener.nextPendingConnection();
        client->write(greeting(greetWith));
        client->waitForBytesWritten(5'000);
        const auto collect = [&] {
            while (client->waitForReadyRead(2'000))
                received_ += client->readAll();
        };
        if (!switchTo.isEmpty()) {
            // The client's answer to the greeting, one packet.
            while (received_.size() < 4
                   || received_.size() < 4
                                             + (static_cast<unsigned char>(received_[0])
                                                | static_cast<unsigned char>(received_[1]) << 8
                                                | static_cast<unsigned char>(received_[2]) << 16)) {
                if (!client->waitForReadyRead(5'000))
                    return;
                received_ += client->readAll();
            }
            QByteArray request("\xfe", 1);
            request += switchTo + '\0' + QByteArray("abcdefghijklmnopqrst") + '\0';
            client->write(packet(request, 2));
            client->waitForBytesWritten(5'000);
        }
        collect();
        received_ += client->readAll();
        client->abort();
    }

    std::thread thread_;
    std::atomic<bool> clientDone_ = false;
    unsigned port_ = 0;
    QByteArray received_;
};

TEST(Login, AServerThatAsksForThePasswordItselfNeverGetsIt)
{
    const QString password = QStringLiteral("senha-da-nuvem-42");
    struct Way {
        const char* name;
        QByteArray greetWith;
        QByteArray switchTo;
    };
    // From the first packet, and after the client answered the usual way.
    const Way ways[] = {
        {"greeting asks for clear text", "mysql_clear_password", {}},
        {"switch to clear text", "mysql_native_password", "mysql_clear_password"},
        {"switch to the dialog plugin", "mysql_native_password", "dialog"},
        {"switch to sha256_password", "mysql_native_password", "sha256_password"},
        {"switch to caching_sha2_password, unencrypted", "mysql_native_password", "caching_sha2_password"},
    };
    struct Encryption {
        const char* name;
        bool tls;
        bool verify;
        QString fingerprint;
    };
    const Encryption encryptions[] = {
        {"no TLS", false, true, {}},
        {"TLS, certificate checked", true, true, {}},
        {"TLS, fingerprint pinned", true, false, QStringLiteral("00112233445566778899AABBCCDDEEFF00112233")},
        {"TLS, neither", true, false, {}},
    };
    for (const Way& way : ways) {
        for (const Encryption& encryption : encryptions) {
            SCOPED_TRACE(std::string(way.name) + ", " + encryption.name);
            FakeServer fake(way.greetWith, way.switchTo);
            db::Connection connection;
            db::ConnectionSettings& settings = connection.settings();
            settings.server = QStringLiteral("127.0.0.1");
            settings.port = fake.port();
            settings.user = QStringLiteral("escola");
            settings.password = password;
            settings.connectTimeout = 5;
            settings.readTimeout = 5;
            settings.writeTimeout = 5;
            settings.tls = encryption.tls;
            settings.tlsVerify = encryption.verify;
            settings.tlsFingerprint = encryption.fingerprint;
            EXPECT_THROW(connection.connect(), db::Error);
            const QByteArray received = fake.received();
            EXPECT_FALSE(received.contains(password.toUtf8())) << received.toHex().toStdString();
            // A server without the TLS that was asked for gets nothing at all.
            if (encryption.tls) {
                EXPECT_FALSE(received.contains("escola")) << received.toHex().toStdString();
            }
        }
    }
}

} // namespace
