#pragma once

#include "time_units.h"

#include <cstdint>

namespace vensara {

// The click state that `AudioEngine::settings` sends: tempo, metre, where beat counting starts and the voice.
struct ClickSettings {
    bool enabled = false;
    Ms lengthMs = 0; // song length
    std::int64_t beatIndex = 0;
    int beatUnit = 4;
    int beatsPerBar = 4;
    double bpm = 120;
    double beatOriginSeconds = 0;
    bool cymbal = false; // the count-in click voice

    bool operator==(const ClickSettings&) const = default;
};

} // namespace vensara
