#pragma once

#include <cstdint>
#include <span>

namespace vensara {

// What the transport asks of the MIDI output: whether one is chosen, sending a cue's message and silencing
// the notes that sound. Lent to the page; it outlives it.
class TransportMidi {
public:
    virtual ~TransportMidi() = default;

    virtual bool chosen() const = 0;
    // Status byte, then data bytes; a failure to hand it over is thrown.
    virtual void send(std::span<const std::uint8_t> message) = 0;
    virtual void silence() = 0;
};

} // namespace vensara
