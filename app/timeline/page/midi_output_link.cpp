/*
 * Passes the transport's calls straight on to the MIDI output and keeps no state; an output counts
 * as chosen while selectedDevice() has a value.
 */
#include "midi_output_link.h"

#include "midi_output.h"

namespace vensara {

bool MidiOutputLink::chosen() const {
    return m_midi.selectedDevice().has_value();
}

void MidiOutputLink::send(std::span<const std::uint8_t> message, Clock::time_point due) {
    m_midi.sendAt(message, due);
}

TransportMidi::Clock::time_point MidiOutputLink::withdraw(Clock::time_point from) {
    return m_midi.withdraw(from);
}

void MidiOutputLink::silence() {
    m_midi.silence();
}

} // namespace vensara
