// A connection's server setting as a list of servers tried in order, so that
// a school keeps working while one of them is down.

#include "TestDatabases.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/ServerList.h"

#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include <ostream>
#include <vector>

namespace {

// Checks how a server setting is split into hosts and ports, and how a connection then works
// through that list. The parsing tests call db::serverList directly with tables of accepted and
// refused settings. The connection tests put a port where nothing listens ahead of a real server,
// so the first entry fails and the second decides the outcome.
unsigned unusedPort()
{
    QTcpServer probe;
    // Without a port argument the system picks a free one, which can be read only while probe is
    // listening.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

// The port is the default for entries that name none, and expected is in the order in which the
// servers are to be tried.
struct Listed {
    const char* name;
    const char* server;
    unsigned port;
    std::vector<db::ServerAddress> expected;
};

void PrintTo(const Listed& c, std::ostream* out)
{
    *out << c.name;
}

class ServerListing : public testing::TestWithParam<Listed> {};

TEST_P(ServerListing, NamesEachServerWithItsPort)
{
    const std::vector<db::ServerAddress> servers = db::serverList(QString::fromUtf8(GetParam().server),
                                                                  GetParam().port);
    // It has to be an ASSERT: the loop indexes expected by the size of servers and would run past
    // its end if the sizes differed.
    ASSERT_EQ(servers.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        EXPECT_EQ(servers[i].host, GetParam().expected[i].host) << i;
        EXPECT_EQ(servers[i].port, GetParam().expected[i].port) << i;
    }
}

const auto address = [](const char* host, unsigned port) { return db::ServerAddress{QString::fromUtf8(host), port}; };

// In "several" the first entry has no port and takes the default 3310, while [::1]:3308 loses its
// brackets and keeps its own. A bare ::1 is a host as a whole; its colons do not start a port. An
// empty setting is one server with an empty host.
INSTANTIATE_TEST_SUITE_P(
    ServerList, ServerListing,
    testing::Values(Listed{"one", "localhost", 3306, {address("localhost", 3306)}},
                    Listed{"oneWithItsPort", "10.0.0.1:3307", 3306, {address("10.0.0.1", 3307)}},
                    Listed{"empty", "", 3306, {address("", 3306)}},
                    Listed{"several",
                           "10.0.0.1, 10.0.0.2:3307, [::1]:3308",
                           3310,
                           {address("10.0.0.1", 3310), address("10.0.0.2", 3307), address("::1", 3308)}},
                    Listed{"bareIpv6", "::1", 3306, {address("::1", 3306)}},
                    Listed{"bracketedIpv6", "[fe80::1]", 3306, {address("fe80::1", 3306)}},
                    Listed{"blanksAround",
                           "  db1.escola.com.br ,db2.escola.com.br:3307  ",
                           3306,
                           {address("db1.escola.com.br", 3306), address("db2.escola.com.br", 3307)}}),
    support::CaseName());

// Here entry is the text that the error message must contain.
struct Wrong {
    const char* name;
    const char* server;
    const char* entry;
};

void PrintTo(const Wrong& c, std::ostream* out)
{
    *out << c.name;
}

class WrongServerList : public testing::TestWithParam<Wrong> {};

TEST_P(WrongServerList, IsRefusedNamingTheEntry)
{
    try {
        db::serverList(QString::fromUtf8(GetParam().server), 3306);
        FAIL() << "accepted";
    } catch (const db::Error& error) {
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(GetParam().entry))) << error.message().toStdString();
    }
}

// One bad entry refuses the whole list, even after a good one. Port 65536 is just above the
// highest TCP port, 65535. A blank entry has no text to quote, so the message is searched for
// "vazia" instead.
INSTANTIATE_TEST_SUITE_P(ServerList, WrongServerList,
                         testing::Values(Wrong{"portNotANumber", "10.0.0.1, 10.0.0.2:abc", "10.0.0.2:abc"},
                                         Wrong{"portZero", "10.0.0.1:0", "10.0.0.1:0"},
                                         Wrong{"portTooHigh", "10.0.0.1:65536", "10.0.0.1:65536"},
                                         Wrong{"emptyEntry", "10.0.0.1,,10.0.0.2", "vazia"},
                                         Wrong{"unclosedBracket", "[::1:3306", "[::1:3306"},
                                         Wrong{"noHost", ":3306", ":3306"}),
                         support::CaseName());

TEST(ServerList, AServerThatIsDownIsPassedOverForTheNext)
{
    support::TestDatabases dbs;
    db::Connection connection(QStringLiteral("ConexaoRemota"));
    connection.settings() = dbs.cloudSettings();
    // Both values are copied first because the server setting is overwritten below.
    const QString host = connection.settings().server;
    const unsigned port = connection.settings().port;
    connection.settings().server = QStringLiteral("%1:%2, %1").arg(host).arg(unusedPort());
    connection.connect();
    EXPECT_TRUE(connection.connected());
    // The server reports its own port, which shows that the second entry answered.
    EXPECT_EQ(connection.query(QStringLiteral("select @@port")).value(0, 0)->toByteArray(), QByteArray::number(port));
}

TEST(ServerList, WhenEveryServerFailsEachOnesErrorIsToldWithoutThePassword)
{
    support::TestDatabases dbs;
    db::Connection connection(QStringLiteral("ConexaoRemota"));
    connection.settings() = dbs.cloudSettings();
    const QString host = connection.settings().server;
    const unsigned closed = unusedPort();
    const unsigned port = connection.settings().port;
    // The wrong password makes the second entry fail at login, so the two servers fail for
    // different reasons and both must appear in the message.
    connection.settings().password = QStringLiteral("senha-errada-123");
    connection.settings().server = QStringLiteral("%1:%2, %1").arg(host).arg(closed);
    try {
        connection.connect();
        FAIL() << "connected";
    } catch (const db::Error& error) {
        const QString message = error.message();
        EXPECT_TRUE(message.contains(QStringLiteral("%1:%2: ").arg(host).arg(closed))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Can't connect"))) << message.toStdString();
        // The message names the port even though the setting left it out for this entry.
        EXPECT_TRUE(message.contains(QStringLiteral("%1:%2: ").arg(host).arg(port))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Access denied"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("senha-errada-123"))) << message.toStdString();
        // The last server's number: a refused login stays a refused login.
        EXPECT_EQ(error.code(), 1045u);
    }
    EXPECT_FALSE(connection.connected());
}

} // namespace
