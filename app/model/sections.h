#pragma once

#include "sequence.h"
#include "time_units.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A song's sections are section cues laid end to end over the whole timeline. Tidy sections start at 0, each
// where the previous ends, the last ending at the timeline length, each at least kMinSectionMs long.
namespace vensara {

inline constexpr Ms kMinSectionMs = 100;

// What the number keys and the arrow keys move between.
enum class JumpTarget { markers, sections };

// "Markers", "Sections".
std::string_view label(JumpTarget target);
// The stored name: "markers", "sections".
std::string_view jumpTargetName(JumpTarget target);
// The target of that stored name; any other text, or none, gives sections.
JumpTarget readJumpTarget(std::optional<std::string_view> text);

// The section cues sorted by time (equal times in list order).
std::vector<Cue> sectionsOf(const CueList& cues);
// "Section 1" from 0 over the whole length, at least kMinSectionMs.
Cue wholeSong(Ms length, std::string id);
// The sections laid end to end over `length`; `id` names a whole-song section when there is none. Gives back
// the very same list when the sections were already tidy.
CueList tidySections(const CueList& cues, Ms length, std::string id);
// The section at `t` cut in two there (kept a tenth of it, at least kMinSectionMs, from either end), the new
// second part named after the count of sections. Gives back the very same list when there is no section or
// the section is too short to cut.
CueList splitSection(const CueList& cues, Ms t, std::string id);
// `section` moved to `newTime` with `newLength`, and the neighbour on the moved edge following it: an end
// moved moves the next section's start (its end stays), a start moved ends the previous section there.
CueList boundaryMoved(const CueList& cues, const Cue& section, Ms newTime, Ms newLength);
// The shortest length a section may be resized to: its span, at most 1000 ms.
Ms sectionFloor(const Cue& section);

// The sections, or the markers sorted by time with equal times by id in code-unit order.
std::vector<Cue> jumpPoints(const CueList& cues, JumpTarget target);

} // namespace vensara
