#include "midi_output_link.h"

#include "midi_output.h"

namespace vensara {

bool MidiOutputLink::chosen() const {
    return m_midi.selectedDevice().has_value();
}

void MidiOutputLink::send(std::span<const std::uint8_t> message) {
    m_midi.send(message);
}

void MidiOutputLink::silence() {
    m_midi.silence();
}

} // namespace vensara
