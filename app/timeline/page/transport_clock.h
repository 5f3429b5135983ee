#pragma once

#include "time_units.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace vensara {

// Measures playback time from its last restart.
class Stopwatch {
public:
    virtual ~Stopwatch() = default;

    // Resets to zero and runs.
    virtual void restart() = 0;
    // Holds the elapsed time until the next restart.
    virtual void stop() = 0;
    // Whole milliseconds since the last restart.
    virtual Ms elapsedMs() const = 0;
};

// A running periodic timer; destroying it cancels it.
class Ticker {
public:
    virtual ~Ticker() = default;
};

// Where the transport takes its time from, so that tests can drive it by hand. Used on the UI thread only; it
// outlives every step that waits on it (the page's steps hold it by shared pointer).
class TransportClock {
public:
    virtual ~TransportClock() = default;

    // The monotonic clock's time, on which the MIDI output sends.
    virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
    virtual std::unique_ptr<Stopwatch> stopwatch() = 0;
    // Runs `tick` every `period` until the returned ticker is destroyed.
    virtual std::unique_ptr<Ticker> every(std::chrono::milliseconds period, std::function<void()> tick) = 0;
    // Completes once `delay` has passed.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds delay) = 0;
};

// The system's monotonic clock and precise Qt timers on the calling thread's event loop.
class QtTransportClock final : public TransportClock {
public:
    std::chrono::steady_clock::time_point monotonicNow() const override;
    std::unique_ptr<Stopwatch> stopwatch() override;
    std::unique_ptr<Ticker> every(std::chrono::milliseconds period, std::function<void()> tick) override;
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
};

} // namespace vensara
