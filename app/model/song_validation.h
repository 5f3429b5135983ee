#pragma once

#include "sequence.h"

#include <string>
#include <string_view>
#include <unordered_map>

// The checks that keep a stored song valid.
namespace vensara {

// The name trimmed of white space at both ends; a format error "Enter a name with 1–80 characters." unless
// it then holds 1 to 80 UTF-16 code units.
std::string validName(std::string_view name);

// Compact JSON texts of cues, by cue value: keyed by the address of a cue's shared fields, so only the very
// same value is found, and only while a list still holds it.
using CueTexts = std::unordered_map<const CueData*, std::string>;

// Throws the first failure of the song's checks in their fixed order: the timeline values ("Invalid song
// timeline."), the lane ids ("Invalid lanes."), each lane's name and volume, then each cue (a backing track
// out of place or too long, or a cue whose JSON form does not read back). Gives the compact JSON text of
// each cue: the check encodes every cue anyway, and the cue rows store exactly that text. A cue found in
// `checked` passed its own checks before and keeps its text from there; only the checks against the rest of
// the song are repeated for it.
CueTexts validateSong(const Song& song, CueTexts checked = {});

} // namespace vensara
