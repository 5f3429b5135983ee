/*
 * Drives stopwatches, tickers and sleeping coroutines from one counter, `m_now`, that changes only
 * in `advance`. Tickers are kept by id and sleepers by due time; `advance` takes the earliest of
 * both, sets the time to it and runs it, until nothing more is due by the target. Stopwatches and
 * tickers refer back to the clock, so it must outlive them.
 */
#include "manual_clock.h"

#include <limits>
#include <optional>

namespace vensara::test_support {

namespace {

class ManualStopwatch final : public Stopwatch {
public:
    explicit ManualStopwatch(const ManualClock& clock)
        : m_clock(clock) {}

    void restart() override {
        m_start = m_clock.now();
        m_held.reset();
    }
    // Stopping twice keeps the first reading, because `elapsedMs` then returns the held value.
    void stop() override { m_held = elapsedMs(); }
    Ms elapsedMs() const override { return m_held ? *m_held : m_clock.now() - m_start; }

private:
    const ManualClock& m_clock;
    Ms m_start = 0;
    std::optional<Ms> m_held;
};

} // namespace

struct ManualClock::Wake {
    ManualClock* clock;
    Ms due;

    // A sleep of zero or less goes on at once, without suspending.
    bool await_ready() const noexcept { return due <= clock->m_now; }
    void await_suspend(std::coroutine_handle<> waiting) { clock->m_sleepers.emplace(due, waiting); }
    void await_resume() const noexcept {}
};

class ManualClock::ManualTicker final : public Ticker {
public:
    ManualTicker(ManualClock& clock, int id)
        : m_clock(clock)
        , m_id(id) {}
    // Destroying the ticker is what cancels it.
    ~ManualTicker() override { m_clock.m_tickers.erase(m_id); }

private:
    ManualClock& m_clock;
    int m_id;
};

ManualClock::~ManualClock() {
    wakeAll();
}

void ManualClock::wakeAll() {
    while (!m_sleepers.empty()) {
        const auto first = m_sleepers.begin();
        const std::coroutine_handle<> waiting = first->second;
        // Taken out before resuming, since the coroutine may sleep again and add an entry. Time
        // stands still here, so such a new sleep is woken in this same loop.
        m_sleepers.erase(first);
        waiting.resume();
    }
}

void ManualClock::advance(Ms ms) {
    const Ms target = m_now + ms;
    for (;;) {
        Ms due = std::numeric_limits<Ms>::max();
        int ticker = -1;
        for (const auto& [id, repeat] : m_tickers) {
            // Among tickers due together, the strict comparison picks the lowest id.
            if (repeat.due < due) {
                due = repeat.due;
                ticker = id;
            }
        }
        // A sleep due at the same time as a ticker runs before it.
        const bool sleeperFirst = !m_sleepers.empty() && m_sleepers.begin()->first <= due;
        if (sleeperFirst) {
            due = m_sleepers.begin()->first;
        }
        if (due > target) {
            break;
        }
        m_now = due;
        if (sleeperFirst) {
            const std::coroutine_handle<> waiting = m_sleepers.begin()->second;
            m_sleepers.erase(m_sleepers.begin());
            waiting.resume();
        } else {
            Repeat& repeat = m_tickers.at(ticker);
            // Counted from the last due time and set before the tick, which may erase this entry.
            // A period of 30 under `advance(100)` ticks at 30, 60 and 90 and is next due at 120.
            repeat.due += repeat.period;
            const std::function<void()> tick = repeat.tick; // the tick may cancel its own ticker
            tick();
        }
    }
    m_now = target;
}

std::unique_ptr<Stopwatch> ManualClock::stopwatch() {
    return std::make_unique<ManualStopwatch>(*this);
}

std::chrono::steady_clock::time_point ManualClock::monotonicNow() const {
    return m_origin + std::chrono::milliseconds(m_now);
}

std::unique_ptr<Ticker> ManualClock::every(std::chrono::milliseconds period, std::function<void()> tick) {
    const int id = m_nextId++;
    m_tickers.emplace(id, Repeat{period.count(), m_now + period.count(), std::move(tick)});
    return std::make_unique<ManualTicker>(*this, id);
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds delay) {
    co_await Wake{this, m_now + delay.count()};
}

} // namespace vensara::test_support
