/*
 * Checks a whole song and hands back the JSON text of its cues. validateSong runs the timeline,
 * lane and cue checks in turn, and the first failure ends it with an exception. Texts from an
 * earlier run can be passed in, which spares unchanged cues a second encoding.
 */
#include "song_validation.h"

#include "errors.h"
#include "rounding.h"
#include "song_rows.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace vensara {
namespace {

// Counted in UTF-16 units, so a character beyond the basic plane, such as most emoji, counts as
// two.
constexpr std::size_t kMaxNameUnits = 80;

bool isUnitVolume(double value) {
    return std::isfinite(value) && value >= 0.0 && value <= 1.0;
}

bool isTimelineLength(Ms value) {
    return value >= 1000 && value <= kMaxTimelineMs;
}

// The position may equal the duration. Cue times are held against kMaxTimelineMs and not against
// the song's own length, so a cue may lie after the song's end.
void checkTimeline(const Song& song) {
    const bool valid =
        song.beatsPerBar >= 1 && song.beatsPerBar <= 32 &&
        (song.beatUnit == 2 || song.beatUnit == 4 || song.beatUnit == 8 || song.beatUnit == 16) &&
        isUnitVolume(song.metronomeVolume) && isTimelineLength(song.duration) &&
        (!song.chosenDuration || isTimelineLength(*song.chosenDuration)) && song.bpm >= 20 &&
        song.bpm <= 300 && song.position >= 0 && song.position <= song.duration &&
        std::none_of(song.cues.begin(), song.cues.end(),
                     [](const Cue& cue) { return cue.timeMs() > kMaxTimelineMs; });
    if (!valid) {
        throw FormatError("Invalid song timeline.");
    }
}

void checkLanes(const LaneList& lanes) {
    std::set<std::string_view> ids;
    bool backingSublane = false;
    for (const TimelineLane& lane : lanes) {
        // The insert reports false for an id already seen. The set holds views into the lanes,
        // which must stay unchanged while it is in use.
        if (!ids.insert(lane.id).second) {
            throw FormatError("Invalid lanes.");
        }
        // The hyphen matters: the lane "backing" does not count as a sublane, so a song needs at
        // least one more, such as "backing-1".
        backingSublane = backingSublane || lane.id.starts_with("backing-");
    }
    if (!ids.contains("events") || !ids.contains("audio") || !ids.contains("backing") || !backingSublane) {
        throw FormatError("Invalid lanes.");
    }
    for (const TimelineLane& lane : lanes) {
        // Called only for its exception; the trimmed name is dropped.
        validName(lane.name);
        if (!isUnitVolume(lane.volume)) {
            throw FormatError("Invalid lane volume");
        }
    }
}

// The checks of a cue against the song's lanes.
void checkPlace(const Cue& cue, const std::set<std::string_view>& laneIds) {
    // The saturating sum cannot wrap round to a small value and slip under the limit.
    if (cue.kind() == EventKind::backing &&
        (!laneIds.contains(cue.laneId()) || !cue.laneId().starts_with("backing-") ||
         saturatingAdd(cue.timeMs(), cue.audioDurationMs()) > kMaxTimelineMs)) {
        throw FormatError("Invalid backing track.");
    }
}

CueTexts checkCues(const Song& song, CueTexts checked) {
    std::set<std::string_view> laneIds;
    for (const TimelineLane& lane : song.lanes) {
        laneIds.insert(lane.id);
    }
    CompactJsonWriter writer;
    CueTexts texts;
    texts.reserve(song.cues.size());
    for (const Cue& cue : song.cues) {
        checkPlace(cue, laneIds);
        const CueData* key = &cue.data();
        // Moves the map node across, key and text together, without copying the string.
        if (auto known = checked.extract(key)) {
            texts.insert(std::move(known));
            continue;
        }
        // Cues that share the same data share one entry. The first has already taken it out of
        // `checked`, so the second is found here.
        if (texts.contains(key)) {
            continue;
        }
        cue.checkStoredForm();
        // The map stores its own string, since the writer's view ends with the next write.
        texts.emplace(key, writer.write(cue));
    }
    return texts;
}

} // namespace

std::string validName(std::string_view name) {
    std::string trimmed = text::trimmed(name);
    const std::size_t units = text::utf16Length(trimmed);
    if (units < 1 || units > kMaxNameUnits) {
        throw FormatError("Enter a name with 1\u201380 characters.");
    }
    return trimmed;
}

CueTexts validateSong(const Song& song, CueTexts checked) {
    checkTimeline(song);
    checkLanes(song.lanes);
    return checkCues(song, std::move(checked));
}

} // namespace vensara
