#pragma once

#include <cstdint>

namespace vensara {

// Times and lengths in the model: whole milliseconds.
using Ms = std::int64_t;

// The longest timeline a song may have, and the bound for cue times and backing tracks: one hour.
inline constexpr Ms kMaxTimelineMs = 3'600'000;
// The shortest clip an audio or backing cue may play, and the longest audio cue (what a take keeps).
inline constexpr Ms kMinClipMs = 100;
inline constexpr Ms kMaxAudioCueMs = 31'000;

} // namespace vensara
