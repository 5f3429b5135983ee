#pragma once

#include "transport_clock.h"

#include <chrono>
#include <coroutine>
#include <map>
#include <memory>
#include <utility>

namespace vensara::test_support {

// Time that moves only when the test moves it: stopwatches read it, tickers and sleeps fall due in time
// order.
class ManualClock final : public TransportClock {
public:
    ~ManualClock() override;

    Ms now() const { return m_now; }
    // The monotonic time at which the clock was made, where its time began.
    std::chrono::steady_clock::time_point origin() const { return m_origin; }
    // Moves time on by `ms`, running every ticker and sleep that falls due on the way, each at its own time.
    void advance(Ms ms);
    // Ends every sleep at once (for tearing down a test with steps still waiting).
    void wakeAll();

    // The origin and the time moved on since.
    std::chrono::steady_clock::time_point monotonicNow() const override;
    std::unique_ptr<Stopwatch> stopwatch() override;
    std::unique_ptr<Ticker> every(std::chrono::milliseconds period, std::function<void()> tick) override;
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;

private:
    struct Wake;
    class ManualTicker;
    struct Repeat {
        Ms period = 0;
        Ms due = 0;
        std::function<void()> tick;
    };

    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
    Ms m_now = 0;
    int m_nextId = 0;
    std::map<int, Repeat> m_tickers;
    std::multimap<Ms, std::coroutine_handle<>> m_sleepers;
};

} // namespace vensara::test_support
