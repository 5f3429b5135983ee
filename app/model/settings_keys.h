#pragma once

#include <optional>
#include <string>
#include <string_view>

// The fixed keys of the settings table that more than one part of the application reads or writes, and
// the rule for flags. Readers never fail: a missing or malformed text reads as the key's default.
namespace vensara::settings {

inline constexpr std::string_view kAblyKey = "ably_key";
inline constexpr std::string_view kLegacyImported = "legacy_imported";
inline constexpr std::string_view kMetronomeOutput = "metronome_output";
inline constexpr std::string_view kInvertZoomWheel = "invert_zoom_wheel";
inline constexpr std::string_view kFollowPlayhead = "follow_playhead";
inline constexpr std::string_view kSnapToGrid = "snap_to_grid";
inline constexpr std::string_view kJumpTarget = "jump_target";
inline constexpr std::string_view kMidiInput = "midi_input";
inline constexpr std::string_view kCountInBeats = "count_in_beats";
inline constexpr std::string_view kCountInEverywhere = "count_in_everywhere";

// A flag is on only when its text is exactly "true".
inline bool flagOn(const std::optional<std::string>& text) {
    return text && *text == "true";
}

inline std::string flagText(bool on) {
    return on ? "true" : "false";
}

} // namespace vensara::settings
