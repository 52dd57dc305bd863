#pragma once

#include "relay/Framing.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace support {

// A TCP relay on 127.0.0.1 between a program under test and a real server,
// which can make the line slow, silent, broken or closed to newcomers.
//
// It runs on a thread of its own, so traffic keeps flowing while the test's
// thread sits inside a blocking client call. Every setting applies at once,
// to open connections as well as new ones.
class TcpProxy {
public:
    // Listens on 127.0.0.1 at a free port and forwards every connection to
    // targetHost:targetPort. Throws when the target's name does not resolve.
    TcpProxy(std::string targetHost, unsigned short targetPort);
    // Stops the relay and closes every connection, paused or not.
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    unsigned short port() const;

    // Each chunk, in each direction, goes out this long after it was read.
    // Chunks keep their order but do not wait for each other, as on a long
    // line: the delay adds latency, not a limit on throughput.
    void setDelay(std::chrono::milliseconds oneWay);

    // Caps each direction of every connection at this many bytes per second,
    // as a slow line does: bytes queue for the line, then travel the delay.
    // std::nullopt lifts the cap. It applies to bytes read from then on.
    void setRate(std::optional<std::size_t> bytesPerSecond);

    // While paused, connections are accepted and stay open, but nothing
    // passes in either direction, not even a close; resuming sends on what
    // was held.
    void pause(bool paused);

    // Resets both sides of a connection once this many bytes, counted from
    // now (or from its start, for a later connection), have passed from its
    // client to the server; 0 resets every open connection now, and
    // std::nullopt lifts the limit again.
    void cutAfter(std::optional<std::size_t> bytes);
    // Resets both sides of one open connection now, as a server that drops
    // one session of many: the index counts the open ones, oldest first.
    void cutOne(std::size_t index);

    // The server's errors numbered `from` reach the client numbered `to`,
    // as another server would tell the same event (a cluster node, say).
    void renumberErrors(unsigned from, unsigned to);

    // A result the relay answers a query with by itself.
    using CraftedResult = relay::CraftedResult;
    // From now on a query whose text contains `pattern` never reaches the
    // server: the relay answers it with `result`, as a server of this
    // session's protocol would, on every connection. Meant for a question
    // asked with nothing else awaiting its answer on the session (the answer
    // goes to the client at once), over plain TCP: a session that turns to
    // TLS or compression passes untouched. The patterns add up, the first
    // one given matching first.
    void answerQueries(std::string pattern, CraftedResult result);
    // Every query goes to the server again.
    void stopAnswering();

    // While set, new connections are accepted and reset at once.
    void refuseNew(bool refuse);

    // Every connection accepted so far, the refused ones included.
    std::size_t connectionsAccepted() const;

    // The bytes passed on so far, over every connection, closed ones
    // included: up from the clients to the server, down back to them.
    struct Traffic {
        std::size_t up = 0;
        std::size_t down = 0;
    };
    Traffic traffic() const;

private:
    class Relay;
    std::unique_ptr<Relay> relay_;
};

} // namespace support
