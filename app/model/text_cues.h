#pragma once

#include "sequence.h"
#include "time_units.h"

#include <cstddef>
#include <span>
#include <vector>

// Which lyric or chord line is shown at a time. A line takes over from the one before it only once that one
// has ended, and stays shown for at least 1.8 s unless the next line takes over sooner.
namespace vensara {

// The cues of that kind (lyric or chord) sorted by time (equal times in list order).
std::vector<Cue> textCues(const CueList& cues, EventKind kind);
// The index of the line in force at `t` among lines sorted by time, or -1 before the first.
std::ptrdiff_t textIndexAt(std::span<const Cue> lines, Ms t);
// Whether the line in force at `t` is still shown.
bool textSounding(std::span<const Cue> lines, Ms t);

} // namespace vensara
