/*
 * Turns raw peaks into shown levels and keeps the input monitor on the chosen input. Each tick
 * first checks the monitor, then reads both peaks and lets the shown levels jump up or fall
 * slowly. Start attempts are spaced out by the injected clock.
 */
#include "meter_logic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vensara {

namespace {
constexpr std::chrono::microseconds kMinStartInterval{999'999};
} // namespace

MeterClock steadyMeterClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

double meterFraction(double level) {
    // Written as a negation so that NaN, too, gives an empty bar.
    if (!(level > 0)) {
        return 0;
    }
    // Level 0.1 is -20 dB, which fills 40 / 60, about 0.67 of the bar.
    const double fraction = (20 * std::log10(level) + 60) / 60;
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0;
}

double decayedLevel(double shown, double reading) {
    // After a peak of 1, silent polls show 0.82, then 0.67, then 0.55.
    return std::max(reading, kMeterDecay * shown);
}

LevelMeterModel::LevelMeterModel(LevelMeterSource& source, MeterClock clock)
    : m_source(source)
    , m_clock(std::move(clock)) {}

void LevelMeterModel::tick() {
    syncMonitor();
    m_outputLevel = decayedLevel(m_outputLevel, m_source.outputLevel());
    m_inputLevel = decayedLevel(m_inputLevel, m_source.inputLevel());
}

void LevelMeterModel::stopMonitor() {
    m_source.monitorInput(false);
    m_monitoredInput.reset();
}

void LevelMeterModel::syncMonitor() {
    if (!m_source.hasNative()) {
        return;
    }
    std::string id = m_source.inputId();
    // A monitor running on another input than the chosen one counts as not running and is started
    // again.
    if (m_source.inputMonitorRunning() && m_monitoredInput == id) {
        return;
    }
    const std::chrono::microseconds now = m_clock();
    // An attempt 999,999 microseconds after the last is still held back; one at a full second
    // passes.
    if (m_lastStartAttempt && now - *m_lastStartAttempt <= kMinStartInterval) {
        return;
    }
    // Noted before the outcome is known, so that failed attempts are spaced out as well.
    m_lastStartAttempt = now;
    if (m_source.monitorInput(true)) {
        m_monitoredInput = std::move(id);
    } else {
        m_monitoredInput.reset();
    }
}

} // namespace vensara
