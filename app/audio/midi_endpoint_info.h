#pragma once

#include <string>

namespace vensara {

// One MIDI port as offered to the user.
struct MidiEndpointInfo {
    std::string id;   // the port's zero-based index among the system's output (or input) ports, in decimal
    std::string name; // the port's product name

    bool operator==(const MidiEndpointInfo&) const = default;
};

} // namespace vensara
