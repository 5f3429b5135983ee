// The song the page's tests show: 96 s of sections, chords, lyric lines, a MIDI event and a backing track
// (of the audio "strings"), in time order.
#pragma once

#include "sequence.h"

namespace vensara {

inline constexpr Ms kNightDriveMs = 96000;

CueList nightDrive();

} // namespace vensara
