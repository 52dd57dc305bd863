#pragma once

#include "relay/Framing.h"
#include "relay/Socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace support::relay {

using Clock = std::chrono::steady_clock;

// An error number the server answers with, told to the client as another.
struct Renumbering {
    std::uint16_t from = 0;
    std::uint16_t to = 0;
};

// The proxy's settings as they stand for one pass over the links.
struct Conditions {
    Clock::time_point now;
    std::chrono::milliseconds delay{0};
    bool paused = false;
    // Bytes per second that the line carries each way; nothing for no cap.
    std::optional<std::size_t> rate;
    std::optional<Renumbering> renumbering;
    // Queries the relay answers itself; none when empty.
    std::shared_ptr<const std::vector<Answer>> answers;
};

// Bytes that have gone through, each way.
struct Traffic {
    std::size_t up = 0; // from the client to the server
    std::size_t down = 0; // from the server to the client
};

// What one side sent, in chunks as they were read, each waiting for its
// time to go out to the other side. Chunks leave in order, but each one's
// time counts from its own read, so a delay does not limit the throughput.
// A capped line is one that a byte can only enter once the bytes before it
// have: a chunk's time then counts from when the line is free, plus the
// time its bytes take at the line's rate.
class Stream {
public:
    // Reading stops at the end of the input, and while this much waits.
    static constexpr std::size_t maxHeld = std::size_t{4} << 20;
    // On a capped line a read is cut into pieces of at most this much, each
    // with its own time, so that bytes arrive as the line delivers them
    // rather than all at the end of a large read.
    static constexpr std::size_t piece = 4096;

    bool wantsInput() const { return !inputEnded_ && held_ < maxHeld; }
    bool inputEnded() const { return inputEnded_; }
    bool finished() const { return inputEnded_ && chunks_.empty(); }

    // Reads what has arrived into `buffer`; the end of the input is noted.
    net::Transfer receive(const net::Socket& from, char* buffer, std::size_t size);
    // Bytes to leave as the conditions say.
    void add(const char* bytes, std::size_t size, const Conditions& conditions);
    // Sends the chunks due by `now`, `limit` bytes at most. Returns the bytes
    // sent, or nothing when the socket failed.
    std::optional<std::size_t> sendTo(const net::Socket& to, Clock::time_point now, std::size_t limit);

    bool hasDue(Clock::time_point now) const { return !chunks_.empty() && chunks_.front().due <= now; }
    // When the next chunk falls due, if that is still to come.
    std::optional<Clock::time_point> nextDue(Clock::time_point now) const;

private:
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
        std::size_t sent = 0;
    };
    std::deque<Chunk> chunks_;
    std::size_t held_ = 0;
    bool inputEnded_ = false;
    // When the capped line has carried every byte read so far.
    Clock::time_point lineFree_{};
};

// One client's connection and the one the proxy opened to the target for it.
class Link {
public:
    Link(net::Socket client, net::Socket server, std::optional<std::size_t> budget);

    // Adds two entries to the wait: the client's socket, then the server's.
    void watch(std::vector<net::PollEntry>& entries, const Conditions& conditions) const;
    // Reads, forwards and closes as the wait and the conditions allow, given
    // the two entries that watch() added.
    void service(const net::PollEntry& client, const net::PollEntry& server, const Conditions& conditions);
    std::optional<Clock::time_point> nextDue(const Conditions& conditions) const;

    // Bytes that may still pass from client to server before the link is
    // cut; nothing for no limit.
    void setBudget(std::optional<std::size_t> bytes) { budget_ = bytes; }
    // Resets both sides at once.
    void cut() noexcept;
    bool closed() const { return closed_; }
    // Bytes passed on so far, each way.
    const Traffic& traffic() const { return traffic_; }

private:
    net::Io readClient(const Conditions& conditions);
    net::Io readServer(const Conditions& conditions);
    void forward(const Conditions& conditions);

    net::Socket client_;
    net::Socket server_;
    bool connecting_ = true;
    Stream up_; // from the client to the server
    Stream down_; // from the server to the client
    Framing framing_;
    bool upShut_ = false;
    bool downShut_ = false;
    std::optional<std::size_t> budget_;
    bool closed_ = false;
    Traffic traffic_;
};

} // namespace support::relay
