// The level meters' readings, decay and input-monitor upkeep, apart from their drawing.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vensara {

// What the meters need of the audio engine controller, which implements it.
class LevelMeterSource {
public:
    virtual ~LevelMeterSource() = default;
    // Whether a native engine exists; without one the meters show nothing and start nothing.
    virtual bool hasNative() const = 0;
    // The chosen input's id ("default" for the system default).
    virtual std::string inputId() const = 0;
    virtual bool inputMonitorRunning() const = 0;
    // Starts (on) or stops (off) the input monitor on the chosen input; gives whether it succeeded.
    virtual bool monitorInput(bool on) = 0;
    // The peaks since the previous read, linear 0 to 1.
    virtual double inputLevel() = 0;
    virtual double outputLevel() = 0;
};

using MeterClock = std::function<std::chrono::microseconds()>;
// Microseconds on the steady clock.
MeterClock steadyMeterClock();

inline constexpr int kMeterPollMs = 50;
inline constexpr double kMeterDecay = 0.82;

// The filled share of a bar for a linear level: -60 dBFS and below show nothing, 0 dBFS fills the bar.
double meterFraction(double level);
// The level shown after a reading: the reading, or the decayed previous level when that is larger.
double decayedLevel(double shown, double reading);

// One meter's state between ticks: the shown levels, and on which input it last started the monitor.
class LevelMeterModel {
public:
    LevelMeterModel(LevelMeterSource& source, MeterClock clock);

    // One poll: keeps the monitor on the chosen input, then reads and decays both levels.
    void tick();
    // Stops the input monitor, as the meter does when it goes away.
    void stopMonitor();

    double inputLevel() const { return m_inputLevel; }
    double outputLevel() const { return m_outputLevel; }
    const std::optional<std::string>& monitoredInput() const { return m_monitoredInput; }

private:
    void syncMonitor();

    LevelMeterSource& m_source;
    MeterClock m_clock;
    double m_inputLevel = 0;
    double m_outputLevel = 0;
    std::optional<std::string> m_monitoredInput;
    // None until the first attempt, so that the first attempt is never held back.
    std::optional<std::chrono::microseconds> m_lastStartAttempt;
};

} // namespace vensara
