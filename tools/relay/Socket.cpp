#include "relay/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace support::net {

namespace {

int lastError()
{
    return errno;
}

bool wouldBlock(int error)
{
    // POSIX lets the two names have different values, so both are tested.
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool connectPending(int error)
{
    return error == EINPROGRESS;
}

void closeHandle(Handle handle)
{
    ::close(handle);
}

constexpr int sendFlags = MSG_NOSIGNAL; // a closed peer is an error to report, not a signal

bool interrupted(int error)
{
    return error == EINTR;
}

// Reads errno on entry, so it must directly follow the failed call, before anything that could
// overwrite it.
[[noreturn]] void fail(const char* what)
{
    throw std::system_error(lastError(), std::system_category(), what);
}

void setNonBlocking(Handle handle, bool nonBlocking)
{
    // Only O_NONBLOCK changes; the other status flags are read first and written back as they
    // were.
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0 || fcntl(handle, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0)
        fail("fcntl");
}

// Small writes go out at once: a relay must not add Nagle's wait to the
// delay it was asked for.
void sendImmediately(Handle handle)
{
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// With port 0, bind() lets the system choose a free port, which localPort() then tells.
Endpoint loopback(unsigned short port)
{
    Endpoint endpoint;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memcpy(&endpoint.address, &address, sizeof address);
    endpoint.length = sizeof address;
    return endpoint;
}

Socket newSocket(int family, int type, int protocol)
{
    // A failed call returns -1, which is invalidHandle, so the Socket is then simply empty.
    Socket socket(::socket(family, type, protocol));
    if (!socket)
        fail("socket");
    return socket;
}

} // namespace

Socket::Socket(Socket&& other) noexcept
    : handle_(std::exchange(other.handle_, invalidHandle))
{
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this test a self-move would close the very socket it should keep.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, invalidHandle);
    }
    return *this;
}

void Socket::close() noexcept
{
    // The member is cleared along with the close, so a second close() does nothing; closing the
    // same number twice could hit a descriptor opened since.
    if (handle_ != invalidHandle)
        closeHandle(std::exchange(handle_, invalidHandle));
}

void Socket::abort() noexcept
{
    if (handle_ == invalidHandle)
        return;
    // Lingering for zero seconds makes the close drop unsent data and send a reset, so the option
    // has to be set before close().
    linger immediately{};
    immediately.l_onoff = 1;
    immediately.l_linger = 0;
    setsockopt(handle_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&immediately), sizeof immediately);
    close();
}

std::vector<Endpoint> resolve(const std::string& host, unsigned short port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo() may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // The error is one of getaddrinfo's own codes, not an errno value, hence gai_strerror() rather
    // than fail().
    if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0)
        throw std::runtime_error("cannot resolve " + host + ": " + gai_strerror(error));
    std::vector<Endpoint> endpoints;
    for (const addrinfo* each = found; each; each = each->ai_next) {
        Endpoint endpoint;
        std::memcpy(&endpoint.address, each->ai_addr, each->ai_addrlen);
        endpoint.length = static_cast<AddressLength>(each->ai_addrlen);
        endpoints.push_back(endpoint);
    }
    freeaddrinfo(found);
    if (endpoints.empty())
        throw std::runtime_error("no address for " + host);
    return endpoints;
}

Socket reserveOnLoopback()
{
    Socket socket = newSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const Endpoint endpoint = loopback(0);
    if (::bind(socket.handle(), reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) != 0)
        fail("bind");
    return socket;
}

Socket listenOnLoopback()
{
    Socket listener = reserveOnLoopback();
    if (::listen(listener.handle(), SOMAXCONN) != 0)
        fail("listen");
    setNonBlocking(listener.handle(), true);
    return listener;
}

unsigned short localPort(const Socket& socket)
{
    sockaddr_storage address{};
    AddressLength length = sizeof address;
    if (getsockname(socket.handle(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

Socket acceptPending(const Socket& listener)
{
    Socket accepted(::accept(listener.handle(), nullptr, nullptr));
    // Every failure of accept gives an empty socket, not just an empty queue, so a loop over this
    // function ends on errors too.
    if (!accepted)
        return accepted;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode.
    setNonBlocking(accepted.handle(), true);
    sendImmediately(accepted.handle());
    return accepted;
}

Socket startConnect(const Endpoint& endpoint)
{
    Socket socket = newSocket(endpoint.address.ss_family, SOCK_STREAM, IPPROTO_TCP);
    // This has to come before connect(), which would otherwise wait for the handshake.
    setNonBlocking(socket.handle(), true);
    sendImmediately(socket.handle());
    if (::connect(socket.handle(), reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) != 0
        && !connectPending(lastError())) {
        return {};
    }
    return socket;
}

// Reading SO_ERROR also clears it, so the answer should be kept rather than asked for twice.
int connectError(const Socket& socket)
{
    int error = 0;
    AddressLength length = sizeof error;
    if (getsockopt(socket.handle(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        return lastError();
    return error;
}

Socket connectTo(const std::string& host, unsigned short port)
{
    // Tries the addresses in the resolver's order; a socket that failed is closed at the end of
    // its turn.
    for (const Endpoint& endpoint : resolve(host, port)) {
        Socket socket = newSocket(endpoint.address.ss_family, SOCK_STREAM, IPPROTO_TCP);
        if (::connect(socket.handle(), reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) == 0) {
            sendImmediately(socket.handle());
            return socket;
        }
    }
    fail("connect");
}

void setBlocking(const Socket& socket, bool blocking)
{
    setNonBlocking(socket.handle(), !blocking);
}

Transfer receiveSome(const Socket& socket, char* buffer, std::size_t size)
{
    const auto received = ::recv(socket.handle(), buffer, std::min<std::size_t>(size, INT_MAX), 0);
    if (received > 0)
        return {Io::Done, static_cast<std::size_t>(received)};
    // Zero means the peer has ended its side, but a zero-sized request gives the same answer, so
    // size must be positive.
    if (received == 0)
        return {Io::Closed, 0};
    return {wouldBlock(lastError()) || interrupted(lastError()) ? Io::WouldBlock : Io::Failed, 0};
}

// May take fewer bytes than offered; the caller keeps the rest and offers it again. An interrupted
// call counts as WouldBlock, to be retried after the next wait.
Transfer sendSome(const Socket& socket, const char* data, std::size_t size)
{
    const auto sent = ::send(socket.handle(), data, std::min<std::size_t>(size, INT_MAX), sendFlags);
    if (sent >= 0)
        return {Io::Done, static_cast<std::size_t>(sent)};
    return {wouldBlock(lastError()) || interrupted(lastError()) ? Io::WouldBlock : Io::Failed, 0};
}

void shutdownSending(const Socket& socket) noexcept
{
    ::shutdown(socket.handle(), SHUT_WR);
}

void waitForEvents(std::vector<PollEntry>& entries, std::chrono::milliseconds timeout)
{
    std::vector<pollfd> watched;
    // Skipped entries make the two lists differ in length: if entry 1 of three wants nothing,
    // watched[1] belongs to entry 2, and positions[1] says so.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PollEntry& entry = entries[i];
        entry.readable = entry.writable = false;
        if (entry.handle == invalidHandle || !(entry.wantRead || entry.wantWrite))
            continue;
        pollfd polled{};
        polled.fd = entry.handle;
        polled.events = static_cast<short>((entry.wantRead ? POLLIN : 0) | (entry.wantWrite ? POLLOUT : 0));
        watched.push_back(polled);
        positions.push_back(i);
    }
    // A timeout above INT_MAX is clamped, because narrowing it could turn it negative, which
    // poll() takes as no timeout at all.
    const int milliseconds = timeout.count() < 0
                               ? -1
                               : static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX));
    const int ready = ::poll(watched.data(), static_cast<nfds_t>(watched.size()), milliseconds);
    if (ready < 0) {
        // A signal ends the wait early with every flag still cleared, so the caller sees a round
        // in which nothing was ready.
        if (interrupted(lastError()))
            return;
        fail("poll");
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
        const short events = watched[i].revents;
        // poll() reports these three unasked. They are mapped to what the entry wanted: a hang-up
        // on an entry that only wants to write sets writable, and the send then meets the error.
        const bool trouble = events & (POLLERR | POLLHUP | POLLNVAL);
        PollEntry& entry = entries[positions[i]];
        entry.readable = (events & POLLIN) || (trouble && entry.wantRead);
        entry.writable = (events & POLLOUT) || (trouble && entry.wantWrite);
    }
}

WakeUp::WakeUp()
    : socket_(newSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
{
    const Endpoint any = loopback(0);
    if (::bind(socket_.handle(), reinterpret_cast<const sockaddr*>(&any.address), any.length) != 0)
        fail("bind");
    // Connected to its own address, the socket can send without naming a target and receives only
    // what it sent itself.
    const Endpoint self = loopback(localPort(socket_));
    if (::connect(socket_.handle(), reinterpret_cast<const sockaddr*>(&self.address), self.length) != 0)
        fail("connect");
    setNonBlocking(socket_.handle(), true);
}

void WakeUp::notify() noexcept
{
    // A full queue already holds a wake-up, which is all that matters.
    const char byte = 1;
    ::send(socket_.handle(), &byte, 1, sendFlags);
}

void WakeUp::drain() noexcept
{
    char buffer[64];
    // Takes every queued datagram, so many notifications cost one wake-up; the loop ends because
    // the socket is non-blocking.
    while (::recv(socket_.handle(), buffer, sizeof buffer, 0) > 0) {}
}

} // namespace support::net
