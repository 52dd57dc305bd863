/*
 * Forwards TCP connections on a background thread while other threads change its settings.
 * TcpProxy passes its calls on to Relay, whose setters store a value under the mutex and then wake
 * the loop. Each round of the loop builds a poll list, waits with the mutex released, services the
 * links, drops the closed ones and accepts newcomers, in that order. Links are added and removed
 * by that thread alone, which keeps the poll list in step with links_ across the wait.
 */
#include "relay/TcpProxy.h"

#include "relay/Link.h"
#include "relay/Socket.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace support {

using relay::Clock;
using relay::Conditions;
using relay::Link;

// The state that the relay's thread and the test's thread share, and the
// thread's loop. Everything but the counter is guarded by mutex_, which the
// loop holds except while it waits, so a setting changed by the test takes
// effect before another byte moves.
class TcpProxy::Relay {
public:
    explicit Relay(std::vector<net::Endpoint> target)
        : target_(std::move(target))
        , listener_(net::listenOnLoopback())
        , port_(net::localPort(listener_))
        , thread_([this] { run(); })
    {
    }

    ~Relay()
    {
        // The wake-up sent by change() ends a wait in progress, so the join need not sit out the
        // idle time. The join comes before any member is destroyed, as the loop uses them all.
        change([this] { stopping_ = true; });
        thread_.join();
    }

    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    unsigned short port() const { return port_; }
    std::size_t accepted() const { return accepted_.load(); }

    void setDelay(std::chrono::milliseconds oneWay)
    {
        change([&] { delay_ = oneWay; });
    }

    void setRate(std::optional<std::size_t> bytesPerSecond)
    {
        change([&] { rate_ = bytesPerSecond; });
    }

    relay::Traffic traffic()
    {
        // Closed links are counted in finished_ and open ones by themselves. The loop moves a
        // link's bytes from one to the other under this same lock, so none are missed or counted
        // twice.
        const std::lock_guard lock(mutex_);
        relay::Traffic total = finished_;
        for (const Link& link : links_) {
            total.up += link.traffic().up;
            total.down += link.traffic().down;
        }
        return total;
    }

    void pause(bool paused)
    {
        change([&] { paused_ = paused; });
    }

    void renumberErrors(std::optional<relay::Renumbering> renumbering)
    {
        change([&] { renumbering_ = renumbering; });
    }

    void answer(std::optional<relay::Answer> answer)
    {
        change([&] {
            // A new list is built rather than the old one extended, because the loop's Conditions
            // may still share the old one. Giving A and then B publishes [A] and then [A, B]; no
            // answer publishes an empty list.
            auto answers = std::make_shared<std::vector<relay::Answer>>();
            if (answer) {
                if (answers_)
                    *answers = *answers_;
                answers->push_back(std::move(*answer));
            }
            answers_ = std::move(answers);
        });
    }

    void cutAfter(std::optional<std::size_t> bytes)
    {
        change([&] {
            // Kept for links accepted later, while the loop below restarts the count on those
            // already open.
            budget_ = bytes;
            for (Link& link : links_)
                link.setBudget(bytes);
        });
    }

    void cutOne(std::size_t index)
    {
        change([&] {
            // An index past the end is ignored. Links are appended on accept and erased in place,
            // so the order stays oldest first.
            if (index < links_.size())
                links_[index].setBudget(0);
        });
    }

    void refuseNew(bool refuse)
    {
        change([&] { refusing_ = refuse; });
    }

private:
    // Applies a change under the lock, then wakes the loop to act on it.
    template <typename Change>
    void change(Change&& apply)
    {
        {
            const std::lock_guard lock(mutex_);
            apply();
        }
        // Sent after the lock is released, so the woken loop need not wait for it. If the loop is
        // not waiting yet, the datagram stays queued and ends its next wait at once.
        wake_.notify();
    }

    void run() noexcept
    {
        try {
            loop();
        } catch (const std::exception& error) {
            std::cerr << "TcpProxy on port " << port_ << " stopped: " << error.what() << '\n';
        }
        // By now loop() has given up its own lock, even when it left by an exception, so taking
        // the mutex here cannot deadlock.
        const std::lock_guard lock(mutex_);
        links_.clear();
    }

    void loop()
    {
        // Even with nothing due, look round now and then.
        constexpr std::chrono::milliseconds idle{1000};
        std::vector<net::PollEntry> entries;
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const Conditions before{Clock::now(), delay_, paused_, rate_, renumbering_, answers_};
            entries.clear();
            // The order is fixed: entry 0 is the wake-up, entry 1 the listener, and link i has
            // entries 2 + 2i and 3 + 2i, so link 1 has 4 and 5.
            entries.push_back({wake_.handle(), true, false});
            entries.push_back({listener_.handle(), true, false});
            std::chrono::milliseconds wait = idle;
            for (const Link& link : links_) {
                link.watch(entries, before);
                // Rounded up, so that the wait does not end before the chunk is due: 2.3 ms
                // becomes 3. Rounding down would wait 2 and then spin on zero timeouts for the
                // rest.
                if (const auto due = link.nextDue(before))
                    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*due - before.now));
            }

            lock.unlock();
            net::waitForEvents(entries, wait);
            lock.lock();
            if (stopping_)
                break;

            // A datagram left unread would make every later wait return at once.
            if (entries[0].readable)
                wake_.drain();
            // Taken afresh, since time has passed and the settings may have changed while the lock
            // was released.
            const Conditions now{Clock::now(), delay_, paused_, rate_, renumbering_, answers_};
            for (std::size_t i = 0; i < links_.size(); ++i)
                links_[i].service(entries[2 + 2 * i], entries[3 + 2 * i], now);
            std::erase_if(links_, [this](const Link& link) {
                if (link.closed()) {
                    finished_.up += link.traffic().up;
                    finished_.down += link.traffic().down;
                }
                return link.closed();
            });
            // Comes after the servicing, because a link added earlier would have no entries in
            // this round's list.
            if (entries[1].readable)
                acceptWaiting();
        }
    }

    void acceptWaiting()
    {
        // Empties the whole queue of waiting connections in one round.
        while (net::Socket client = net::acceptPending(listener_)) {
            // Counted before any refusal, so connections reset below are included.
            ++accepted_;
            if (refusing_) {
                client.abort();
                continue;
            }
            net::Socket server = connectToTarget();
            if (!server) {
                client.abort();
                continue;
            }
            links_.emplace_back(std::move(client), std::move(server), budget_);
        }
    }

    // A target that cannot be reached now (or a system out of sockets) only
    // costs the client its connection, not the relay its thread.
    net::Socket connectToTarget() const
    {
        for (const net::Endpoint& endpoint : target_) {
            try {
                // A connection still in progress is taken as it is; the next address is tried only
                // when an attempt fails at once or throws.
                if (net::Socket server = net::startConnect(endpoint))
                    return server;
            } catch (const std::system_error&) {
            }
        }
        return {};
    }

    // Never changes after construction, so the loop reads it without needing the lock.
    const std::vector<net::Endpoint> target_;
    net::Socket listener_;
    // Declared after listener_ because its initializer asks that socket for the port.
    const unsigned short port_;
    net::WakeUp wake_;
    std::mutex mutex_;
    std::chrono::milliseconds delay_{0};
    std::optional<std::size_t> rate_;
    bool paused_ = false;
    std::optional<relay::Renumbering> renumbering_;
    std::shared_ptr<const std::vector<relay::Answer>> answers_;
    bool refusing_ = false;
    std::optional<std::size_t> budget_;
    std::vector<Link> links_;
    relay::Traffic finished_; // what the links closed so far carried
    bool stopping_ = false;
    // Atomic so that accepted() can read it without taking the mutex.
    std::atomic<std::size_t> accepted_{0};
    std::thread thread_; // last: it starts when everything else is ready
};

TcpProxy::TcpProxy(std::string targetHost, unsigned short targetPort)
    : relay_(std::make_unique<Relay>(net::resolve(targetHost, targetPort)))
{
}

TcpProxy::~TcpProxy() = default;

unsigned short TcpProxy::port() const
{
    return relay_->port();
}

void TcpProxy::setDelay(std::chrono::milliseconds oneWay)
{
    relay_->setDelay(oneWay);
}

void TcpProxy::setRate(std::optional<std::size_t> bytesPerSecond)
{
    relay_->setRate(bytesPerSecond);
}

TcpProxy::Traffic TcpProxy::traffic() const
{
    const relay::Traffic carried = relay_->traffic();
    return {carried.up, carried.down};
}

void TcpProxy::pause(bool paused)
{
    relay_->pause(paused);
}

void TcpProxy::renumberErrors(unsigned from, unsigned to)
{
    // The casts keep the low 16 bits, so 65537 would become 1.
    relay_->renumberErrors(relay::Renumbering{static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to)});
}

void TcpProxy::answerQueries(std::string pattern, CraftedResult result)
{
    relay_->answer(relay::Answer{std::move(pattern), std::move(result)});
}

void TcpProxy::stopAnswering()
{
    relay_->answer(std::nullopt);
}

void TcpProxy::cutAfter(std::optional<std::size_t> bytes)
{
    relay_->cutAfter(bytes);
}

void TcpProxy::cutOne(std::size_t index)
{
    relay_->cutOne(index);
}

void TcpProxy::refuseNew(bool refuse)
{
    relay_->refuseNew(refuse);
}

std::size_t TcpProxy::connectionsAccepted() const
{
    return relay_->accepted();
}

} // namespace support
