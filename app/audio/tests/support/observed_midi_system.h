#pragma once

#include "midi_system.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace vensara::test_support {

// What a test learns of the operating system's MIDI functions as the worker's thread uses them: when each
// short message went to the system, and when the thread let go of the system (its JACK clients must be gone
// before the JACK server is ended).
struct MidiObservation {
    std::promise<void> gone;
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> sentAt;
};

class ObservedMidiSystem final : public MidiSystem {
public:
    ObservedMidiSystem(std::unique_ptr<MidiSystem> system, std::shared_ptr<MidiObservation> observation)
        : m_system(std::move(system))
        , m_observation(std::move(observation)) {}
    ~ObservedMidiSystem() override {
        m_system.reset();
        m_observation->gone.set_value();
    }

    unsigned outputCount() override { return m_system->outputCount(); }
    std::optional<std::string> outputName(unsigned index) override { return m_system->outputName(index); }
    unsigned inputCount() override { return m_system->inputCount(); }
    std::optional<std::string> inputName(unsigned index) override { return m_system->inputName(index); }
    MidiOpenResult open(unsigned index) override { return m_system->open(index); }
    MidiResult shortMessage(MidiOutHandle handle, std::uint32_t word) override {
        {
            std::lock_guard lock(m_observation->mutex);
            m_observation->sentAt.push_back(std::chrono::steady_clock::now());
        }
        return m_system->shortMessage(handle, word);
    }
    MidiResult reset(MidiOutHandle handle) override { return m_system->reset(handle); }
    MidiResult close(MidiOutHandle handle) override { return m_system->close(handle); }

private:
    std::unique_ptr<MidiSystem> m_system;
    std::shared_ptr<MidiObservation> m_observation;
};

// Makes the operating system's MIDI functions, observed.
inline std::function<std::unique_ptr<MidiSystem>()>
observedSystem(std::shared_ptr<MidiObservation> observation) {
    return [observation = std::move(observation)] {
        return std::make_unique<ObservedMidiSystem>(makeMidiSystem(), observation);
    };
}

} // namespace vensara::test_support
