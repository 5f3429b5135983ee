/*
 * Runs posted and delayed work on the thread that calls runUntil, so a test decides when callbacks
 * happen. post and postAfter fill a queue and a time-ordered map under one mutex; runUntil moves
 * due timers to the queue's end and runs one item at a time.
 */
#include "test_loop.h"

#include <algorithm>

namespace vensara::test_support {

void TestLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_ready.push_back(std::move(work));
    }
    m_posted.notify_one();
}

void TestLoop::postAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_timers.emplace(Clock::now() + delay, std::move(work));
}

bool TestLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        if (done()) {
            return true;
        }
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            // The limit is checked only when nothing is ready, so work already due still runs
            // after it has passed.
            for (;;) {
                const Clock::time_point now = Clock::now();
                while (!m_timers.empty() && m_timers.begin()->first <= now) {
                    m_ready.push_back(std::move(m_timers.begin()->second));
                    m_timers.erase(m_timers.begin());
                }
                if (!m_ready.empty()) {
                    work = std::move(m_ready.front());
                    m_ready.pop_front();
                    break;
                }
                if (now >= end) {
                    return false;
                }
                const Clock::time_point wake =
                    m_timers.empty() ? end : std::min(end, m_timers.begin()->first);
                m_posted.wait_until(lock, wake);
            }
        }
        // The lock has been released here, because the work may itself call post or postAfter,
        // which take the same mutex.
        work();
    }
}

void TestLoop::runFor(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
}

} // namespace vensara::test_support
