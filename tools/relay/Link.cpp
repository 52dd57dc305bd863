/*
 * Carries one client's session to a server and back, while delaying, slowing, pausing, altering or
 * cutting it as the conditions say. Each direction is a queue of chunks with a due time: reading
 * fills it and forward empties it once the chunks are due. The caller polls the entries from
 * watch, passes them to service, and can use nextDue to know how long to wait. Client bytes pass
 * through the framing first, which may answer a query itself by putting the result in the queue
 * back to the client. Once closed, a link does nothing more.
 */
#include "relay/Link.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace support::relay {

namespace {

// An error packet's body starts with 0xff, the error number (two bytes, least
// significant first) and '#' before the SQLSTATE.
void renumber(char* bytes, std::size_t size, const Renumbering& renumbering)
{
    const auto low = [](std::uint16_t number) { return static_cast<char>(number & 0xff); };
    const auto high = [](std::uint16_t number) { return static_cast<char>(number >> 8); };
    // The bound is written as a sum so that fewer than four bytes end the loop at once, where size
    // - 4 would wrap round. The number is replaced in place, so the packet's length stays right.
    // Error 1045 is 0x0415, searched for as 0x15, 0x04.
    for (std::size_t at = 0; at + 4 <= size; ++at) {
        if (bytes[at] == static_cast<char>(0xff) && bytes[at + 1] == low(renumbering.from)
            && bytes[at + 2] == high(renumbering.from) && bytes[at + 3] == '#') {
            bytes[at + 1] = low(renumbering.to);
            bytes[at + 2] = high(renumbering.to);
        }
    }
}

} // namespace

net::Transfer Stream::receive(const net::Socket& from, char* buffer, std::size_t size)
{
    const net::Transfer read = net::receiveSome(from, buffer, size);
    if (read.status == net::Io::Closed)
        inputEnded_ = true;
    return read;
}

void Stream::add(const char* bytes, std::size_t size, const Conditions& conditions)
{
    // readClient often has nothing for one of the two directions, and an empty chunk must not
    // enter the queue.
    if (size == 0)
        return;
    // Counts the bytes queued and not yet sent; sendTo takes them off again.
    held_ += size;
    if (!conditions.rate) {
        chunks_.push_back(Chunk{conditions.now + conditions.delay, std::vector<char>(bytes, bytes + size)});
        return;
    }
    // The rate is in bytes per second, and taking at least 1 avoids a division by zero.
    const auto perByte = std::chrono::duration<double>(
        1.0 / static_cast<double>(std::max<std::size_t>(*conditions.rate, 1)));
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t part = std::min(piece, size - at);
        // A piece starts when the line is free, or now if it has been idle. At 1000 bytes a
        // second, two pieces of 500 added together to an idle line are due after 0.5 and 1 second.
        // The delay is added only to the due time, so it shifts the bytes without lowering the
        // rate.
        lineFree_ = std::max(lineFree_, conditions.now)
                  + std::chrono::ceil<Clock::duration>(perByte * static_cast<double>(part));
        chunks_.push_back(Chunk{lineFree_ + conditions.delay, std::vector<char>(bytes + at, bytes + at + part)});
    }
}

// Gives the bytes sent, possibly 0, or nothing if the socket failed. Chunks leave strictly in
// order, and one partly sent stays in front with its position noted.
std::optional<std::size_t> Stream::sendTo(const net::Socket& to, Clock::time_point now, std::size_t limit)
{
    std::size_t total = 0;
    while (hasDue(now) && total < limit) {
        Chunk& chunk = chunks_.front();
        const std::size_t wanted = std::min(chunk.bytes.size() - chunk.sent, limit - total);
        const net::Transfer sent = net::sendSome(to, chunk.bytes.data() + chunk.sent, wanted);
        if (sent.status == net::Io::Failed)
            return std::nullopt;
        if (sent.status != net::Io::Done)
            break;
        chunk.sent += sent.bytes;
        held_ -= sent.bytes;
        total += sent.bytes;
        if (chunk.sent == chunk.bytes.size())
            chunks_.pop_front();
        else if (sent.bytes < wanted)
            break; // the socket's buffer is full
    }
    return total;
}

std::optional<Clock::time_point> Stream::nextDue(Clock::time_point now) const
{
    // A chunk already due needs no timer: it waits only for the socket to take it.
    if (chunks_.empty() || chunks_.front().due <= now)
        return std::nullopt;
    return chunks_.front().due;
}

Link::Link(net::Socket client, net::Socket server, std::optional<std::size_t> budget)
    : client_(std::move(client))
    , server_(std::move(server))
    , budget_(budget)
{
}

// Adds two entries in every state, the client's and then the server's, even for a closed link.
// While connecting, the server is watched for writing, which is how the end of the attempt shows.
// During a pause, queued data does not ask for writing, since the poll would return at once again
// and again.
void Link::watch(std::vector<net::PollEntry>& entries, const Conditions& conditions) const
{
    if (closed_) {
        entries.resize(entries.size() + 2);
        return;
    }
    const bool sending = !conditions.paused;
    entries.push_back({client_.handle(), up_.wantsInput(), sending && down_.hasDue(conditions.now)});
    entries.push_back(
        {server_.handle(), !connecting_ && down_.wantsInput(), connecting_ || (sending && up_.hasDue(conditions.now))});
}

void Link::service(const net::PollEntry& client, const net::PollEntry& server, const Conditions& conditions)
{
    if (closed_)
        return;
    // A budget of 0 from the start cuts the link before anything is read; one used up later is cut
    // in forward.
    if (budget_ == std::size_t{0}) {
        cut();
        return;
    }
    if (connecting_ && server.writable) {
        if (net::connectError(server_) != 0) {
            cut();
            return;
        }
        connecting_ = false;
    }
    // Only a failure cuts the link. An end of input is noted by the stream, and what is still
    // queued goes on.
    if (client.readable && readClient(conditions) == net::Io::Failed) {
        cut();
        return;
    }
    if (!connecting_ && server.readable && readServer(conditions) == net::Io::Failed) {
        cut();
        return;
    }
    // A pause stops the sending, not the reading above, so bytes go on collecting in the queues.
    if (!conditions.paused)
        forward(conditions);
}

// What the client sends goes on to the server, but for the queries the relay
// answers itself: those answers go back to the client, after whatever the
// server sent before them.
net::Io Link::readClient(const Conditions& conditions)
{
    char buffer[32 * 1024];
    const net::Transfer read = up_.receive(client_, buffer, sizeof buffer);
    if (read.status != net::Io::Done)
        return read.status;
    static const std::vector<Answer> none;
    const Framing::Parts parts = framing_.fromClient(buffer, read.bytes,
                                                     conditions.answers ? *conditions.answers : none);
    up_.add(parts.toServer.data(), parts.toServer.size(), conditions);
    down_.add(parts.toClient.data(), parts.toClient.size(), conditions);
    return read.status;
}

// What the server sends goes on to the client, its errors renumbered if so set.
net::Io Link::readServer(const Conditions& conditions)
{
    char buffer[32 * 1024];
    const net::Transfer read = down_.receive(server_, buffer, sizeof buffer);
    if (read.status != net::Io::Done)
        return read.status;
    framing_.fromServer(buffer, read.bytes);
    if (conditions.renumbering)
        renumber(buffer, read.bytes, *conditions.renumbering);
    down_.add(buffer, read.bytes, conditions);
    return read.status;
}

void Link::forward(const Conditions& conditions)
{
    // Until the connection stands, the client's bytes wait in their queue.
    if (!connecting_) {
        // The limit keeps sendTo within the budget, so the subtraction below cannot go under zero.
        // With 100 left and 150 due, at most 100 go out, and then the link is cut.
        const std::size_t limit = budget_.value_or(std::numeric_limits<std::size_t>::max());
        const std::optional<std::size_t> sent = up_.sendTo(server_, conditions.now, limit);
        if (!sent) {
            cut();
            return;
        }
        traffic_.up += *sent;
        if (budget_) {
            *budget_ -= *sent;
            if (*budget_ == 0) {
                cut();
                return;
            }
        }
    }
    const std::optional<std::size_t> received = down_.sendTo(client_, conditions.now,
                                                             std::numeric_limits<std::size_t>::max());
    if (!received) {
        cut();
        return;
    }
    traffic_.down += *received;

    // An end that has been read goes on once everything before it has.
    if (!connecting_ && up_.finished() && !upShut_) {
        // Only the sending half is closed, so the other direction can still deliver what it holds.
        // The flag makes it happen once.
        net::shutdownSending(server_);
        upShut_ = true;
    }
    if (down_.finished() && !downShut_) {
        net::shutdownSending(client_);
        downShut_ = true;
    }
    if (upShut_ && downShut_) {
        client_.close();
        server_.close();
        closed_ = true;
    }
}

std::optional<Clock::time_point> Link::nextDue(const Conditions& conditions) const
{
    if (closed_ || conditions.paused)
        return std::nullopt;
    std::optional<Clock::time_point> next = down_.nextDue(conditions.now);
    if (!connecting_) {
        // The earlier of the two directions decides the wait.
        if (const auto up = up_.nextDue(conditions.now); up && (!next || *up < *next))
            next = up;
    }
    return next;
}

// Ends both sides at once, without waiting for queued bytes as the orderly end in forward does.
void Link::cut() noexcept
{
    client_.abort();
    server_.abort();
    closed_ = true;
}

} // namespace support::relay
