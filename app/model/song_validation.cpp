#include "song_validation.h"

#include "errors.h"
#include "rounding.h"
#include "song_rows.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>

namespace vensara {
namespace {

constexpr std::size_t kMaxNameUnits = 80;

bool isUnitVolume(double value) {
    return std::isfinite(value) && value >= 0.0 && value <= 1.0;
}

bool isTimelineLength(Ms value) {
    return value >= 1000 && value <= kMaxTimelineMs;
}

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
        if (!ids.insert(lane.id).second) {
            throw FormatError("Invalid lanes.");
        }
        backingSublane = backingSublane || lane.id.starts_with("backing-");
    }
    if (!ids.contains("events") || !ids.contains("audio") || !ids.contains("backing") || !backingSublane) {
        throw FormatError("Invalid lanes.");
    }
    for (const TimelineLane& lane : lanes) {
        validName(lane.name);
        if (!isUnitVolume(lane.volume)) {
            throw FormatError("Invalid lane volume");
        }
    }
}

// The cue's own checks; gives its compact JSON text.
std::string checkedCueText(const Cue& cue, const std::set<std::string_view>& laneIds,
                           CompactJsonWriter& writer) {
    if (cue.kind() == EventKind::backing &&
        (!laneIds.contains(cue.laneId()) || !cue.laneId().starts_with("backing-") ||
         saturatingAdd(cue.timeMs(), cue.audioDurationMs()) > kMaxTimelineMs)) {
        throw FormatError("Invalid backing track.");
    }
    const Json form = cue.toJson();
    Cue::fromJson(form);
    return std::string(writer.write(form));
}

// Fewer cues than this are not worth a thread of their own.
constexpr std::size_t kCuesPerPart = 512;

// A save follows every edit on the UI thread and checks and encodes every cue, so a long song's cues are
// split into consecutive parts checked side by side. Each part stops at its own first failure; the earliest
// part that failed holds the first failing cue of the song, and its failure is the one reported.
std::vector<std::string> checkCues(const Song& song) {
    std::set<std::string_view> laneIds;
    for (const TimelineLane& lane : song.lanes) {
        laneIds.insert(lane.id);
    }
    std::vector<const Cue*> cues;
    cues.reserve(song.cues.size());
    for (const Cue& cue : song.cues) {
        cues.push_back(&cue);
    }
    const std::size_t count = cues.size();
    const std::size_t threads = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t parts = std::clamp<std::size_t>(count / kCuesPerPart, 1, threads);
    std::vector<std::string> texts(count);
    std::vector<std::exception_ptr> failures(parts);
    const auto checkPart = [&](std::size_t part) {
        try {
            CompactJsonWriter writer;
            for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i) {
                texts[i] = checkedCueText(*cues[i], laneIds, writer);
            }
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(parts - 1);
        for (std::size_t part = 1; part < parts; ++part) {
            try {
                helpers.emplace_back(checkPart, part);
            } catch (const std::system_error&) {
                // No thread to spare: this thread checks the part itself.
                checkPart(part);
            }
        }
        checkPart(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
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

std::vector<std::string> validateSong(const Song& song) {
    checkTimeline(song);
    checkLanes(song.lanes);
    return checkCues(song);
}

} // namespace vensara
