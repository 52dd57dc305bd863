#pragma once

// The few socket calls the relay needs, over the POSIX ones.

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace support::net {

using Handle = int;
inline constexpr Handle invalidHandle = -1;
using AddressLength = socklen_t;

// Owns one socket; closing it is the destructor's job.
class Socket {
public:
    Socket() = default;
    explicit Socket(Handle handle)
        : handle_(handle)
    {
    }
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    Handle handle() const { return handle_; }
    explicit operator bool() const { return handle_ != invalidHandle; }

    void close() noexcept;
    // Closes with a reset rather than the orderly end, as a broken link does.
    void abort() noexcept;

private:
    Handle handle_ = invalidHandle;
};

struct Endpoint {
    sockaddr_storage address{};
    AddressLength length = 0;
};

// The addresses of a host name or numeric address; throws when there are none.
std::vector<Endpoint> resolve(const std::string& host, unsigned short port);

// A non-blocking listener on 127.0.0.1 at a port the system picks.
Socket listenOnLoopback();
unsigned short localPort(const Socket& socket);
// A socket bound to a port of 127.0.0.1 that the system picks, not listening:
// while it is open nobody else can take the port, and connections to it are
// refused.
Socket reserveOnLoopback();

// The next waiting connection, non-blocking, or an empty socket if none waits.
Socket acceptPending(const Socket& listener);

// A non-blocking connection on its way; once the socket is writable,
// connectError() tells how it went. Empty if it failed at once.
Socket startConnect(const Endpoint& endpoint);
int connectError(const Socket& socket);

// A blocking connection, for test clients.
Socket connectTo(const std::string& host, unsigned short port);
void setBlocking(const Socket& socket, bool blocking);

enum class Io { Done, WouldBlock, Closed, Failed };
struct Transfer {
    Io status;
    std::size_t bytes;
};
Transfer receiveSome(const Socket& socket, char* buffer, std::size_t size);
Transfer sendSome(const Socket& socket, const char* data, std::size_t size);
void shutdownSending(const Socket& socket) noexcept;

// One socket to watch. Entries that want nothing are left out of the wait.
struct PollEntry {
    Handle handle = invalidHandle;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false; // also set on an error or hang-up, so that the read reports it
    bool writable = false;
};
// Waits until one entry is ready or the timeout passes; a negative timeout
// waits for as long as it takes.
void waitForEvents(std::vector<PollEntry>& entries, std::chrono::milliseconds timeout);

// Wakes a thread that waits in waitForEvents(): a datagram socket on
// loopback that sends to itself.
class WakeUp {
public:
    WakeUp();
    Handle handle() const { return socket_.handle(); }
    void notify() noexcept;
    void drain() noexcept;

private:
    Socket socket_;
};

} // namespace support::net
