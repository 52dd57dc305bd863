// peraluz-delay-proxy TARGET_HOST TARGET_PORT DELAY_MS
//
// Puts a long line in front of a MySQL server for a benchmark: listens on
// 127.0.0.1, prints the port on a line of its own, and forwards every
// connection to the target with the given one-way delay, until SIGINT or
// SIGTERM comes or its standard input closes. Keep the input open for as
// long as the proxy should run (a pipe from the script that drives it, say).

#include "proxy/TcpProxy.h"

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

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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
#ifdef _WIN32
    while (_read(0, buffer, sizeof buffer) > 0) {
    }
#else
    for (;;) {
        const auto read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read > 0 || (read < 0 && errno == EINTR))
            continue;
        break;
    }
#endif
    inputClosed = true;
}

} // namespace

int main(int argc, char** argv)
{
    const auto port = argc == 4 ? number(argv[2], 65535) : std::nullopt;
    const auto delay = argc == 4 ? number(argv[3], 3'600'000) : std::nullopt;
    if (!port || *port == 0 || !delay) {
        std::cerr << "usage: peraluz-delay-proxy TARGET_HOST TARGET_PORT DELAY_MS\n"
                     "Prints the port it listens on (127.0.0.1), then forwards to the target with\n"
                     "DELAY_MS of delay each way until SIGINT, SIGTERM or the end of its input.\n";
        return 2;
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        support::TcpProxy proxy(argv[1], static_cast<unsigned short>(*port));
        proxy.setDelay(std::chrono::milliseconds(*delay));
        std::cout << proxy.port() << std::endl;

        std::thread(waitForEndOfInput).detach();
        while (!signalled && !inputClosed)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } catch (const std::exception& error) {
        std::cerr << "peraluz-delay-proxy: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
