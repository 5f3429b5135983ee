#pragma once

#include "sequence.h"

#include <string>
#include <string_view>
#include <vector>

// The checks that keep a stored song valid.
namespace vensara {

// The name trimmed of white space at both ends; a format error "Enter a name with 1–80 characters." unless
// it then holds 1 to 80 UTF-16 code units.
std::string validName(std::string_view name);

// Throws the first failure of the song's checks in their fixed order: the timeline values ("Invalid song
// timeline."), the lane ids ("Invalid lanes."), each lane's name and volume, then each cue (a backing track
// out of place or too long, or a cue whose JSON form does not read back). Gives the compact JSON text of
// each cue, in list order: the check encodes every cue anyway, and the cue rows store exactly that text.
std::vector<std::string> validateSong(const Song& song);

} // namespace vensara
