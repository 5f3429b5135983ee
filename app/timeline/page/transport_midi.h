#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace vensara {

// What the transport asks of the MIDI output: whether one is chosen, sending a cue's message at its time,
// taking back what has not gone out yet and silencing the notes that sound. Lent to the page; it outlives
// it.
class TransportMidi {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~TransportMidi() = default;

    virtual bool chosen() const = 0;
    // Status byte, then data bytes, to go out at `due` (at once when that has passed) and after everything
    // handed over before it; a failure to hand it over is thrown.
    virtual void send(std::span<const std::uint8_t> message, Clock::time_point due) = 0;
    // Takes back the messages that would go out after `from` (or after the output's now, when that is
    // later); returns the time up to which the messages handed over went out.
    virtual Clock::time_point withdraw(Clock::time_point from) = 0;
    virtual void silence() = 0;
};

} // namespace vensara
