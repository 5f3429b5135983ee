#pragma once

#include "song_package.h"
#include "time_units.h"

#include <string>
#include <string_view>

namespace vensara {

// A length as whole minutes and two-digit seconds: 0:00, 1:01, 60:00.
std::string durationLabel(Ms ms);

// The name with each character that Windows file names reserve replaced by "-", trimmed; "song" when nothing
// is left.
std::string fileSafe(std::string_view name);

// The name between curly double quotes, as notices and dialogs name a song or a collection.
std::string quotedName(std::string_view name);

// What an export of the song named `name` says once its package is written.
std::string exportNotice(std::string_view name, const PackedSong& packed);
// What an import says once the song named `name` has landed.
std::string importNotice(std::string_view name);

} // namespace vensara
