/*
 * Forwards the questions of the level meters straight to the audio engine and keeps no value of
 * its own, so a meter gets the engine's answer at the moment it asks.
 */
#pragma once

#include "audio_engine.h"
#include "meter_logic.h"

namespace vensara {

// The level meters read the process's audio engine controller.
class EngineLevelSource final : public LevelMeterSource {
public:
    explicit EngineLevelSource(AudioEngine& engine)
        : m_engine(engine) {}

    bool hasNative() const override { return m_engine.hasNative(); }
    std::string inputId() const override { return m_engine.inputId(); }
    bool inputMonitorRunning() const override { return m_engine.inputMonitorRunning(); }
    bool monitorInput(bool on) override { return m_engine.monitorInput(on); }
    double inputLevel() override { return m_engine.inputLevel(); }
    double outputLevel() override { return m_engine.outputLevel(); }

private:
    // Not owned; the engine has to outlive this source.
    AudioEngine& m_engine;
};

} // namespace vensara
