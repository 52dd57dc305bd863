// peraluz-delay-proxy TARGET_HOST TARGET_PORT DELAY_MS [BYTES_PER_SECOND]
//
// Puts a long line in front of a MySQL server for a benchmark: listens on
// 127.0.0.1, prints the port on a line of its own, and forwards every
// connection to the target with the given one-way delay (and, when given,
// at most BYTES_PER_SECOND each way), until SIGINT or SIGTERM comes or its
// standard input closes. Keep the input open for as long as the proxy
// should run (a pipe from the script that drives it, say). Before it ends it
// prints a second line: the bytes it carried to the target and back, over
// every connection.

#include "relay/TcpProxy.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t signalled = 0;
std::atomic<bool> inputClosed{false};

extern "C" void onSignal(int)
{
    signalled = 1;
}

std::optional<unsigned long> number(const char* text, unsigned long highest)
{
    unsigned long value = 0;
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, value);
    if (error != std::errc() || rest != end || value > highest)
        return std::nullopt;
    return value;
}

// Reads the standard input to its end. Plain reads rather than stdio, so
// that nothing holds a stdio lock while the program ends.
void waitForEndOfInput()
{
    char buffer[256];
    for (;;) {
        const auto read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read > 0 || (read < 0 && errno == EINTR))
            continue;
        break;
    }
    inputClosed = true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool arity = argc == 4 || argc == 5;
    const auto port = arity ? number(argv[2], 65535) : std::nullopt;
    const auto delay = arity ? number(argv[3], 3'600'000) : std::nullopt;
    const auto rate = argc == 5 ? number(argv[4], 1ul << 40) : std::optional<unsigned long>(0);
    if (!port || *port == 0 || !delay || !rate) {
        std::cerr << "usage: peraluz-delay-proxy TARGET_HOST TARGET_PORT DELAY_MS [BYTES_PER_SECOND]\n"
                     "Prints the port it listens on (127.0.0.1), then forwards to the target with\n"
                     "DELAY_MS of delay each way, and at most BYTES_PER_SECOND each way when given\n"
                     "(0: no cap), until SIGINT, SIGTERM or the end of its input; then prints the\n"
                     "bytes it carried: to the target, back from it.\n";
        return 2;
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        support::TcpProxy proxy(argv[1], static_cast<unsigned short>(*port));
        proxy.setDelay(std::chrono::milliseconds(*delay));
        if (*rate > 0)
            proxy.setRate(*rate);
        std::cout << proxy.port() << std::endl;

        std::thread(waitForEndOfInput).detach();
        while (!signalled && !inputClosed)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const support::TcpProxy::Traffic traffic = proxy.traffic();
        std::cout << traffic.up << ' ' << traffic.down << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "peraluz-delay-proxy: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
