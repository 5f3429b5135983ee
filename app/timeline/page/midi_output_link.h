#pragma once

#include "transport_midi.h"

namespace vensara {

class MidiOutput;

// The transport's view of the process's MIDI output.
class MidiOutputLink final : public TransportMidi {
public:
    explicit MidiOutputLink(MidiOutput& midi)
        : m_midi(midi) {}

    bool chosen() const override;
    void send(std::span<const std::uint8_t> message, Clock::time_point due) override;
    Clock::time_point withdraw(Clock::time_point from) override;
    void silence() override;

private:
    MidiOutput& m_midi;
};

} // namespace vensara
