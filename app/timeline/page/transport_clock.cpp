/*
 * Supplies playback time, periodic ticks and delays from the steady clock and Qt timers, whose
 * timeouts need a running event loop on the thread that created them.
 */
#include "transport_clock.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <optional>

namespace vensara {

namespace {

class ElapsedStopwatch final : public Stopwatch {
public:
    void restart() override {
        m_timer.start();
        m_held.reset();
    }
    // Reads through elapsedMs(), so a second stop keeps the first value: held at 120 ms, it stays
    // 120 until a restart clears it.
    void stop() override { m_held = elapsedMs(); }
    Ms elapsedMs() const override {
        if (m_held) {
            return *m_held;
        }
        // Before the first restart the timer is invalid and has no meaningful elapsed time, so 0
        // is given.
        return m_timer.isValid() ? m_timer.elapsed() : 0;
    }

private:
    QElapsedTimer m_timer;
    std::optional<Ms> m_held;
};

// Qt's default coarse timers may fire up to 5% early or late; a 5 ms tick needs the precise kind.
class QtTicker final : public Ticker {
public:
    QtTicker(std::chrono::milliseconds period, std::function<void()> tick) {
        m_timer.setTimerType(Qt::PreciseTimer);
        // The connection ends with m_timer, so destroying the ticker ends the ticks.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(period);
    }

private:
    QTimer m_timer;
};

} // namespace

std::chrono::steady_clock::time_point QtTransportClock::monotonicNow() const {
    return std::chrono::steady_clock::now();
}

std::unique_ptr<Stopwatch> QtTransportClock::stopwatch() {
    return std::make_unique<ElapsedStopwatch>();
}

std::unique_ptr<Ticker> QtTransportClock::every(std::chrono::milliseconds period,
                                                std::function<void()> tick) {
    return std::make_unique<QtTicker>(period, std::move(tick));
}

QCoro::Task<> QtTransportClock::sleep(std::chrono::milliseconds delay) {
    // Lives in the coroutine's frame, so it survives the suspension below.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

} // namespace vensara
