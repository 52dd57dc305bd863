// The relay answering a query itself: the client library reads the result it
// makes as one from the server, and the queries it does not catch still go
// to the server on the same session.

#include "relay/Framing.h"
#include "relay/TcpProxy.h"

#include "TestDatabases.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using support::TcpProxy;
namespace relay = support::relay;

std::string text(const db::ResultSet& result, std::size_t row, std::size_t column)
{
    const auto value = result.value(row, column);
    return value ? value->toByteArray().toStdString() : "NULL";
}

TEST(TcpProxyAnswers, ACaughtQueryWithItsResultAndTheOthersFromTheServer)
{
    const db::ConnectionSettings server = support::testServer();
    TcpProxy proxy(server.server.toStdString(), static_cast<unsigned short>(server.port));
    const std::string longValue(300, 'x'); // a length of more than one byte
    proxy.answerQueries("'pergunta'", {{"a", "b"}, {{"1", std::nullopt}, {longValue, ""}}});
    db::Connection connection;
    connection.settings() = server;
    connection.settings().port = proxy.port();
    connection.connect();

    for (int round = 0; round < 2; ++round) {
        const db::ResultSet answered = connection.query(QStringLiteral("select 'pergunta'"));
        ASSERT_EQ(answered.columns().size(), 2u);
        EXPECT_EQ(answered.columns()[1].name, QStringLiteral("b"));
        ASSERT_EQ(answered.rowCount(), 2u);
        EXPECT_EQ(text(answered, 0, 0), "1");
        EXPECT_EQ(text(answered, 0, 1), "NULL");
        EXPECT_EQ(text(answered, 1, 0), longValue);
        EXPECT_EQ(text(answered, 1, 1), "");
        const db::ResultSet forwarded = connection.query(QStringLiteral("select 'outra', 2"));
        ASSERT_EQ(forwarded.rowCount(), 1u);
        EXPECT_EQ(text(forwarded, 0, 0), "outra");
        EXPECT_EQ(text(forwarded, 0, 1), "2");
    }
    proxy.stopAnswering();
    EXPECT_EQ(text(connection.query(QStringLiteral("select 'pergunta'")), 0, 0), "pergunta");
}

// Bytes as they come off the socket, however the reads cut them.
std::vector<char> packet(std::uint8_t sequence, const std::string& payload)
{
    std::string bytes;
    bytes += static_cast<char>(payload.size() & 0xff);
    bytes += static_cast<char>((payload.size() >> 8) & 0xff);
    bytes += static_cast<char>(payload.size() >> 16);
    bytes += static_cast<char>(sequence);
    bytes += payload;
    return {bytes.begin(), bytes.end()};
}

TEST(TcpProxyAnswers, FindsTheQueryWhateverTheReadsCutItInto)
{
    // A handshake reply of a client that asked for nothing special, then a
    // query sent on, the caught one, and another sent on.
    const std::vector<char> handshake = packet(1, std::string(32, '\0') + "root" + std::string(1, '\0'));
    const std::vector<char> first = packet(0, "\x03select 1");
    const std::vector<char> caught = packet(0, "\x03select 'pergunta'");
    const std::vector<char> last = packet(0, "\x03select 2");
    std::vector<char> stream;
    for (const auto* part : {&handshake, &first, &caught, &last})
        stream.insert(stream.end(), part->begin(), part->end());
    const std::vector<relay::Answer> answers{{"'pergunta'", {{"a"}, {{std::nullopt}}}}};

    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, stream.size()}) {
        relay::Framing framing;
        std::vector<char> toServer;
        std::vector<char> toClient;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const relay::Framing::Parts parts = framing.fromClient(stream.data() + at,
                                                                   std::min(piece, stream.size() - at), answers);
            toServer.insert(toServer.end(), parts.toServer.begin(), parts.toServer.end());
            toClient.insert(toClient.end(), parts.toClient.begin(), parts.toClient.end());
        }
        std::vector<char> expected = handshake;
        expected.insert(expected.end(), first.begin(), first.end());
        expected.insert(expected.end(), last.begin(), last.end());
        EXPECT_EQ(toServer, expected) << "in pieces of " << piece;
        EXPECT_EQ(toClient, relay::textResult(answers[0].result, {})) << "in pieces of " << piece;
    }
}

} // namespace
