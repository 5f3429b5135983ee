/*
 * Builds the short texts the library shows: durations, file names and the notices after an export
 * or import. The functions keep no state, and the notices share one way of quoting names.
 */
#include "library_texts.h"

#include "text.h"

namespace vensara {

std::string durationLabel(Ms ms) {
    // Part seconds are cut off, not rounded: 125900 ms is 125 s, which leaves 5 and gives "2:05".
    // Adding 60 before the second remainder keeps the result within 0 to 59.
    const Ms seconds = (ms / 1000 % 60 + 60) % 60;
    return std::to_string(ms / 60000) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}

std::string fileSafe(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            c = '-';
        }
    }
    safe = text::trimmed(safe);
    return safe.empty() ? "song" : safe;
}

std::string quotedName(std::string_view name) {
    return "\u201C" + std::string(name) + "\u201D";
}

std::string exportNotice(std::string_view name, const PackedSong& packed) {
    std::string notice = "Exported " + quotedName(name) + " with " + std::to_string(packed.assets) +
                         " audio file" + (packed.assets == 1 ? "" : "s");
    if (packed.missing.empty()) {
        return notice + ".";
    }
    // With two files packed and kick.wav missing, the text ends "with 2 audio files — 1 could not
    // be found: kick.wav."
    notice += " — " + std::to_string(packed.missing.size()) + " could not be found: ";
    for (std::size_t i = 0; i < packed.missing.size(); ++i) {
        notice += (i == 0 ? "" : ", ") + packed.missing[i];
    }
    return notice + ".";
}

std::string importNotice(std::string_view name) {
    return "Imported " + quotedName(name) + ".";
}

} // namespace vensara
