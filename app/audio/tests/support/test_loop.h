#pragma once

#include "owner_loop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace vensara::test_support {

// An owner's loop that runs in the test's own thread while the test lets it.
class TestLoop final : public OwnerLoop {
public:
    using Clock = std::chrono::steady_clock;

    void post(std::function<void()> work) override;
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work) override;

    // Runs work as it falls due until done() holds (true) or the limit has passed (false).
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Runs work as it falls due for this long.
    void runFor(std::chrono::milliseconds duration);

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_ready;
    std::multimap<Clock::time_point, std::function<void()>> m_timers;
};

} // namespace vensara::test_support
