// The relay in front of the private test server, and in front of a small
// echo server of our own where the test needs to see the bytes themselves.

#include "relay/TcpProxy.h"
#include "relay/Socket.h"

#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <errmsg.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::TcpProxy;
namespace net = support::net;

// The cast drops the fraction, so 99.9 ms counts as 99 and a lower bound checked with this is not
// met by rounding up.
long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string serverHost()
{
    return support::testServer().server.toStdString();
}

unsigned short serverPort()
{
    return static_cast<unsigned short>(support::testServer().port);
}

// Returned as a temporary, so the proxy is built directly in the caller's variable and is neither
// copied nor moved.
TcpProxy proxyToServer()
{
    return TcpProxy(serverHost(), serverPort());
}

// The settings are replaced whole, so the proxy's port has to be written after them and before
// connect(). The host stays that of the test server. A failed connection comes out as the
// db::Error that the refusal tests expect.
void connectThrough(const TcpProxy& proxy, db::Connection& connection)
{
    connection.settings() = support::testServer();
    connection.settings().port = proxy.port();
    connection.connect();
}

std::string selectOne(db::Connection& connection)
{
    const db::ResultSet result = connection.query(QStringLiteral("select 1"));
    const auto value = result.value(0, 0);
    return value ? value->toByteArray().toStdString() : "NULL";
}

// Only the client library's own codes for a broken line count here. An error the server sends,
// such as 1064 for bad syntax, gives false.
bool lostConnection(const db::Error& error)
{
    return error.code() == CR_SERVER_LOST || error.code() == CR_SERVER_GONE_ERROR
        || error.code() == CR_SERVER_LOST_EXTENDED;
}

// Sends back whatever it receives, on a thread of its own.
class EchoServer {
public:
    // Members are initialised in the order they are declared, whatever this list says: the
    // listener, the wake-up and the stop flag exist before the thread that uses them starts.
    EchoServer()
        : listener_(net::listenOnLoopback())
        , thread_([this] { run(); })
    {
    }
    ~EchoServer()
    {
        // The flag goes up before the wake-up. The other way round, the thread could drain the
        // wake-up, still find the flag down and go back to a wait with no time limit, and join()
        // would hang.
        stop_ = true;
        wake_.notify();
        thread_.join();
    }
    // The thread holds `this`, so the object has to stay where it was built.
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    unsigned short port() const { return net::localPort(listener_); }

private:
    void run()
    {
        std::vector<net::Socket> clients;
        std::vector<net::PollEntry> entries;
        while (!stop_) {
            // Rebuilt on each turn, with fixed places: entry 0 is the wake-up, entry 1 the
            // listener, and client i has entry 2 + i.
            entries = {{wake_.handle(), true, false}, {listener_.handle(), true, false}};
            for (const net::Socket& client : clients)
                entries.push_back({client.handle(), true, false});
            net::waitForEvents(entries, -1ms);
            wake_.drain();
            // A finished client is closed here but keeps its slot. Erasing it inside the loop
            // would shift the later clients away from their entries.
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (entries[2 + i].readable && !echo(clients[i]))
                    clients[i].close();
            }
            std::erase_if(clients, [](const net::Socket& client) { return !client; });
            // New clients come in after the loop above, because they have no entry yet: with two
            // clients polled there are four entries, and a third client would look up entries[4],
            // past the end.
            if (entries[1].readable) {
                while (net::Socket client = net::acceptPending(listener_)) {
                    // echo() takes any status but Done as the end of the client. On a blocking
                    // socket a full send buffer makes it wait instead of dropping the connection.
                    net::setBlocking(client, true);
                    clients.push_back(std::move(client));
                }
            }
        }
    }

    // Handles one read of up to 4096 bytes; what is left makes the socket readable again on the
    // next turn. False means that the line closed or failed, and run() then closes the client.
    static bool echo(const net::Socket& client)
    {
        char buffer[4096];
        const net::Transfer read = net::receiveSome(client, buffer, sizeof buffer);
        if (read.status != net::Io::Done)
            return false;
        // A send may take only part of the data: if 1000 of 4096 bytes go, the next one starts at
        // offset 1000 with 3096 left.
        for (std::size_t sent = 0; sent < read.bytes;) {
            const net::Transfer written = net::sendSome(client, buffer + sent, read.bytes - sent);
            if (written.status != net::Io::Done)
                return false;
            sent += written.bytes;
        }
        return true;
    }

    net::Socket listener_;
    net::WakeUp wake_;
    std::atomic<bool> stop_{false};
    // Declared last, so that everything run() touches is built before the thread starts.
    std::thread thread_;
};

// A blocking client of the echo server, through the proxy.
class Client {
public:
    explicit Client(unsigned short port)
        : socket_(net::connectTo("127.0.0.1", port))
    {
    }

    void send(const std::string& text)
    {
        for (std::size_t sent = 0; sent < text.size();) {
            const net::Transfer written = net::sendSome(socket_, text.data() + sent, text.size() - sent);
            // A fatal assertion returns from this function only, which must be void for it; the
            // test that called goes on.
            ASSERT_EQ(written.status, net::Io::Done);
            sent += written.bytes;
        }
    }

    // What arrives until `size` bytes are there, the line closes or `limit`
    // passes; closed() tells whether it closed.
    std::string receive(std::size_t size, std::chrono::milliseconds limit)
    {
        std::string received;
        const Clock::time_point end = Clock::now() + limit;
        while (received.size() < size && !closed_ && Clock::now() < end) {
            std::vector<net::PollEntry> entries{{socket_.handle(), true, false}};
            // Rounded up: with 0.4 ms left the wait is 1 ms, where cutting it to 0 would have the
            // loop spin until the limit.
            net::waitForEvents(entries, std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()));
            if (!entries[0].readable)
                continue;
            // One read may bring more than is still missing, so the result can be longer than
            // `size`. Surplus bytes then show up in the caller's comparison.
            char buffer[4096];
            const net::Transfer read = net::receiveSome(socket_, buffer, sizeof buffer);
            if (read.status == net::Io::Closed || read.status == net::Io::Failed)
                closed_ = true;
            received.append(buffer, read.bytes);
        }
        return received;
    }

    // Set by receive() alone: a line that has closed still reads as open here until a receive()
    // comes upon it.
    bool closed() const { return closed_; }

private:
    net::Socket socket_;
    bool closed_ = false;
};

TEST(TcpProxy, ForwardsEveryConnectionToTheServer)
{
    TcpProxy proxy = proxyToServer();
    db::Connection first;
    db::Connection second;
    connectThrough(proxy, first);
    connectThrough(proxy, second);
    EXPECT_EQ(selectOne(first), "1");
    EXPECT_EQ(selectOne(second), "1");
    EXPECT_EQ(proxy.connectionsAccepted(), 2u);
}

// The delay is set after connecting, so the handshake does not pay it. One query is then one round
// trip: 50 ms up and 50 ms down make the 100 expected.
TEST(TcpProxy, DelayAddsToEachRoundTrip)
{
    TcpProxy proxy = proxyToServer();
    db::Connection connection;
    connectThrough(proxy, connection);
    proxy.setDelay(50ms);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(selectOne(connection), "1");
    EXPECT_GE(millisecondsSince(start), 100);
}

TEST(TcpProxy, DelayedChunksDoNotWaitForEachOther)
{
    constexpr auto delay = 100ms;
    EchoServer echo;
    TcpProxy proxy("127.0.0.1", echo.port());
    proxy.setDelay(delay);
    Client client(proxy.port());

    // A few milliseconds apart, so that the relay reads each on its own.
    constexpr int chunks = 20;
    std::string sent;
    Clock::time_point lastChunk;
    for (int i = 0; i < chunks; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(5ms);
        const std::string chunk = "<chunk " + std::to_string(i) + ">";
        // Taken before the send, so that the time measured from it cannot come out shorter than
        // the two delays.
        lastChunk = Clock::now();
        client.send(chunk);
        sent += chunk;
    }
    EXPECT_EQ(client.receive(sent.size(), 10s), sent);
    // Counted from the last chunk, however long the sending took on a busy
    // machine: its echo comes a delay up and a delay down after it. One
    // chunk after another would take 20 delays on the way up alone from the
    // first chunk on, most of them still ahead as the last one goes.
    const long long afterLast = millisecondsSince(lastChunk);
    EXPECT_GE(afterLast, 2 * delay.count());
    // The limit is 20 / 2 * 100 = 1000 ms, well above the 200 that two delays need and well below
    // what chunks sent in turn would take.
    EXPECT_LT(afterLast, chunks / 2 * delay.count()) << "the chunks waited for each other";
}

// A capped line carries no more than its rate in each direction: a
// statement of many bytes takes its time going up, a result of many bytes
// its time coming down, and the relay counts what each way carried.
struct CapCase {
    const char* name;
    // A statement whose text (up) or result (down) is about `size` bytes.
    std::string (*statement)(std::size_t size);
    // Tells which way the many bytes go, and so which counter must reach the size and which must
    // stay small.
    bool upward;
};

// googletest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const CapCase& cap, std::ostream* out)
{
    *out << cap.name;
}

class Caps : public testing::TestWithParam<CapCase> {};

TEST_P(Caps, HoldEachWayToTheRate)
{
    constexpr std::size_t size = 60'000;
    constexpr std::size_t rate = 120'000; // bytes per second: half a second for `size`
    TcpProxy proxy = proxyToServer();
    db::Connection connection;
    connectThrough(proxy, connection);
    proxy.setRate(rate);
    // The handshake has already been counted by now, so the test compares differences and not
    // totals.
    const TcpProxy::Traffic before = proxy.traffic();

    const Clock::time_point start = Clock::now();
    const db::ResultSet result = connection.query(QString::fromStdString(GetParam().statement(size)));
    const long long elapsed = millisecondsSince(start);
    const TcpProxy::Traffic after = proxy.traffic();

    // The long statement returns the length the server saw, 60000. The long result multiplies its
    // length by 0, so its first column is 0.
    EXPECT_EQ(result.value(0, 0)->toByteArray().toULongLong(), GetParam().upward ? size : 0u);
    // 60000 * 1000 / 120000 gives 500 ms. Multiplying first keeps the integer division from losing
    // the fraction.
    EXPECT_GE(elapsed, static_cast<long long>(size * 1000 / rate));
    const std::size_t up = after.up - before.up;
    const std::size_t down = after.down - before.down;
    // The quiet way must stay below 1000 bytes, which shows that the two directions are counted
    // apart.
    if (GetParam().upward) {
        EXPECT_GE(up, size);
        EXPECT_LT(down, 1000u);
    } else {
        EXPECT_LT(up, 1000u);
        EXPECT_GE(down, size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TcpProxy, Caps,
    testing::Values(CapCase{"longStatementGoingUp",
                            [](std::size_t size) { return "select length('" + std::string(size, 'x') + "')"; }, true},
                    CapCase{"longResultComingDown",
                            [](std::size_t size) {
                                // The server makes the long text with repeat(), so the statement
                                // itself stays short and only the way down is loaded.
                                return "select length(repeat('x', " + std::to_string(size) + ")) * 0, repeat('x', "
                                     + std::to_string(size) + ")";
                            },
                            false}),
    support::CaseName());

// The text is a run of numbered marks, <0><1><2> and so on, so a lost, repeated or swapped piece
// changes it. At 200000 bytes per second some 30000 bytes take about 0.15 s each way, far inside
// the 10 s limit.
TEST(TcpProxy, CapKeepsTheBytesAndTheirOrder)
{
    EchoServer echo;
    TcpProxy proxy("127.0.0.1", echo.port());
    proxy.setRate(200'000);
    proxy.setDelay(10ms);
    std::string sent;
    for (int i = 0; sent.size() < 30'000; ++i)
        sent += "<" + std::to_string(i) + ">";
    {
        Client client(proxy.port());
        client.send(sent);
        EXPECT_EQ(client.receive(sent.size(), 10s), sent);
    }
    // A second connection after the first closed: the count covers both.
    Client client(proxy.port());
    client.send("fim");
    EXPECT_EQ(client.receive(3, 5s), "fim");
    const TcpProxy::Traffic traffic = proxy.traffic();
    // The 3 is the length of "fim". The echo returns each byte it gets, so both ways must show the
    // same total.
    EXPECT_EQ(traffic.up, sent.size() + 3);
    EXPECT_EQ(traffic.down, sent.size() + 3);
}

TEST(TcpProxy, PausedServerMakesTheQueryTimeOut)
{
    TcpProxy proxy = proxyToServer();
    db::Connection connection;
    // connectThrough() is not used because it replaces the settings and connects in one go,
    // leaving no place to set the read timeout before the connection is made.
    connection.settings() = support::testServer();
    connection.settings().port = proxy.port();
    connection.settings().readTimeout = 1;
    connection.connect();
    // Paused only once connected, since the handshake has to pass through the proxy too.
    proxy.pause(true);

    const Clock::time_point start = Clock::now();
    try {
        selectOne(connection);
        FAIL() << "a paused proxy answered";
    } catch (const db::Error& error) {
        EXPECT_TRUE(lostConnection(error)) << error.code() << " " << error.message().toStdString();
    }
    EXPECT_LT(millisecondsSince(start), 5000) << "the read timeout did not end the wait";
}

TEST(TcpProxy, ResumingSendsWhatWasHeld)
{
    EchoServer echo;
    TcpProxy proxy("127.0.0.1", echo.port());
    Client client(proxy.port());
    proxy.pause(true);
    client.send("held");
    // Asks for four bytes and gets none: the full 200 ms pass without anything leaking through the
    // pause.
    EXPECT_EQ(client.receive(4, 200ms), "");
    proxy.pause(false);
    EXPECT_EQ(client.receive(4, 5s), "held");
}

struct Cut {
    const char* name;
    std::size_t bytes;
    // Four bytes of packet header, one command byte and the eight characters of the text make the
    // 13.
    int queriesThatPass; // "select 1" is 13 bytes on the wire
};

void PrintTo(const Cut& cut, std::ostream* out)
{
    *out << cut.name;
}

class Cuts : public testing::TestWithParam<Cut> {};

TEST_P(Cuts, LoseTheConnectionOnceTheBytesHavePassed)
{
    TcpProxy proxy = proxyToServer();
    db::Connection connection;
    connectThrough(proxy, connection);
    // Set after connecting, so the handshake does not use up the allowance.
    proxy.cutAfter(GetParam().bytes);

    for (int i = 0; i < GetParam().queriesThatPass; ++i)
        EXPECT_EQ(selectOne(connection), "1") << "query " << i + 1;
    try {
        selectOne(connection);
        FAIL() << "the query after the cut went through";
    } catch (const db::Error& error) {
        EXPECT_TRUE(lostConnection(error)) << error.code() << " " << error.message().toStdString();
    }
}

// At 13 bytes a query, 20 lets one through and cuts the second after 7 of its bytes; 30 lets two
// through (26) and cuts the third after 4. With 5 the first query is already cut short.
INSTANTIATE_TEST_SUITE_P(TcpProxy, Cuts,
                         testing::Values(Cut{"atOnce", 0, 0}, Cut{"insideTheFirstQuery", 5, 0},
                                         Cut{"afterOneQuery", 20, 1}, Cut{"afterTwoQueries", 30, 2}),
                         support::CaseName());

// With the limit of 20 still in force the second query would fail, as it ends at byte 26. Three
// passing shows that nullopt removed it.
TEST(TcpProxy, LiftedCutLeavesConnectionsAlone)
{
    TcpProxy proxy = proxyToServer();
    db::Connection connection;
    connectThrough(proxy, connection);
    proxy.cutAfter(20);
    proxy.cutAfter(std::nullopt);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(selectOne(connection), "1");
}

// The server's error told to the client under another number, its message
// and the rest of the session as they were.
TEST(TcpProxy, RenumbersTheServersErrors)
{
    TcpProxy proxy = proxyToServer();
    db::Connection connection;
    connectThrough(proxy, connection);
    proxy.renumberErrors(1146, 1047);
    // The second round shows that the new number holds for later errors too, and the query after
    // each error that the session is still usable.
    for (int i = 0; i < 2; ++i) {
        try {
            connection.query(QStringLiteral("select * from mysql.a_table_that_is_not_there"));
            ADD_FAILURE() << "no error";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.code(), 1047u);
            EXPECT_EQ(error.sqlState(), QStringLiteral("42S02"));
            EXPECT_TRUE(error.message().contains(QStringLiteral("a_table_that_is_not_there")))
                << error.message().toStdString();
        }
        EXPECT_EQ(selectOne(connection), "1");
    }
    // A syntax error has another number, 1064, and must arrive unchanged: only 1146 is replaced.
    try {
        connection.query(QStringLiteral("select from"));
        ADD_FAILURE() << "no error";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), 1064u);
    }
}

// A way to make connecting fail, paired with the call that undoes it, so that one test body serves
// them all.
struct Refusal {
    const char* name;
    std::function<void(TcpProxy&)> refuse;
    std::function<void(TcpProxy&)> lift;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, MakeConnectFailUntilLifted)
{
    TcpProxy proxy = proxyToServer();
    db::Connection connection;
    GetParam().refuse(proxy);
    // The same connection object is used again below, so a failed connect must leave it fit for
    // another try.
    EXPECT_THROW(connectThrough(proxy, connection), db::Error);
    EXPECT_FALSE(connection.connected());

    GetParam().lift(proxy);
    connectThrough(proxy, connection);
    EXPECT_EQ(selectOne(connection), "1");
    // Two, not one: the attempt that failed counts as accepted as well.
    EXPECT_EQ(proxy.connectionsAccepted(), 2u);
}

INSTANTIATE_TEST_SUITE_P(TcpProxy, Refusals,
                         testing::Values(Refusal{"refuseNew", [](TcpProxy& p) { p.refuseNew(true); },
                                                 [](TcpProxy& p) { p.refuseNew(false); }},
                                         Refusal{"cutAtOnce", [](TcpProxy& p) { p.cutAfter(0); },
                                                 [](TcpProxy& p) { p.cutAfter(std::nullopt); }}),
                         support::CaseName());

TEST(TcpProxy, StopsPromptlyWhilePaused)
{
    // Held in an optional so that reset() can destroy the proxy in the middle of the test, while
    // the connection lives on.
    std::optional<TcpProxy> proxy;
    proxy.emplace(serverHost(), serverPort());
    db::Connection connection;
    connectThrough(*proxy, connection);
    proxy->pause(true);

    // A query waits inside the client library on another thread, as the
    // program's own thread would.
    std::optional<db::Error> failure;
    const Clock::time_point asked = Clock::now();
    // Until join() the connection and `failure` belong to this thread. The test reads `failure`
    // only afterwards, so no lock is needed.
    std::thread waiting([&] {
        try {
            selectOne(connection);
        } catch (const db::Error& error) {
            failure = error;
        }
    });
    // Gives the query time to go out and be waiting at the paused proxy before it is destroyed.
    std::this_thread::sleep_for(100ms);

    const Clock::time_point stopping = Clock::now();
    proxy.reset();
    // Read before join(), so it measures the proxy's destruction alone and not the end of the
    // query.
    const long long stopped = millisecondsSince(stopping);
    waiting.join();

    EXPECT_LT(stopped, 1000);
    // Fatal, because the next check dereferences the optional.
    ASSERT_TRUE(failure.has_value()) << "the query went through a stopped proxy";
    EXPECT_TRUE(lostConnection(*failure)) << failure->code() << " " << failure->message().toStdString();
    EXPECT_LT(millisecondsSince(asked), 5000) << "the query outlived the proxy";
}

TEST(TcpProxy, UnreachableTargetClosesTheClient)
{
    // Held, not listening, for the whole test: no other test's listener can
    // come to answer on it.
    const net::Socket unused = net::reserveOnLoopback();
    TcpProxy proxy("127.0.0.1", net::localPort(unused));
    Client client(proxy.port());
    EXPECT_EQ(client.receive(1, 5s), "");
    // An empty result alone could also mean that the 5 s ran out; this tells a closed line from a
    // silent one.
    EXPECT_TRUE(client.closed());
}

} // namespace
