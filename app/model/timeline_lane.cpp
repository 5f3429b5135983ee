/*
 * Repairs, reorders, stores and colours the rows of a song's timeline. Lane ids carry the
 * structure: a bare id such as "audio" is a group, one with a dash such as "audio-1" is a sublane,
 * and laneSection maps both to their family. normalizeLanes turns a list into one with unique ids
 * and no family missing, filling gaps from defaultLanes. reorderLanes first moves ids and then
 * rebuilds the list from them. A colour comes from the override stored for the family, else from a
 * fixed value.
 */
#include "timeline_lane.h"

#include "json_read.h"
#include "rounding.h"
#include "sequence.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

namespace vensara {
namespace {

constexpr std::array<std::string_view, 6> kFamilies{"events", "sections", "chords",
                                                    "lyrics", "audio",    "backing"};

TimelineLane lane(std::string id, std::string name) {
    return TimelineLane{std::move(id), std::move(name)};
}

// Takes the lane from the list of a new song, so that a repaired lane gets the same name as a
// fresh one. An id that is not in that list serves as its own name.
TimelineLane defaultLane(std::string_view id) {
    for (const auto& candidate : defaultLanes()) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return lane(std::string(id), std::string(id));
}

// A dash anywhere makes an id a sublane, so the id of a group must not contain one.
bool isSublane(std::string_view id) {
    return id.find('-') != std::string_view::npos;
}

bool hasId(const std::vector<TimelineLane>& lanes, std::string_view id) {
    return std::any_of(lanes.begin(), lanes.end(), [&](const TimelineLane& l) { return l.id == id; });
}

// The prefix has to include the dash: "audio-" matches "audio-2" but not the group "audio" itself.
bool hasPrefix(const std::vector<TimelineLane>& lanes, std::string_view prefix) {
    return std::any_of(lanes.begin(), lanes.end(),
                       [&](const TimelineLane& l) { return l.id.starts_with(prefix); });
}

// Gives -1 when the id is absent; callers that use the result as an index must first make sure
// that the lane is there.
std::ptrdiff_t indexOf(const std::vector<TimelineLane>& lanes, std::string_view id) {
    const auto it =
        std::find_if(lanes.begin(), lanes.end(), [&](const TimelineLane& l) { return l.id == id; });
    return it == lanes.end() ? -1 : it - lanes.begin();
}

// Without its group lane or a sublane a family's song could never be saved again, and every later edit would
// be lost: the missing group goes to the end, and a first sublane, at the group's volume, right after it.
bool repairFamily(std::vector<TimelineLane>& lanes, std::string_view family) {
    bool changed = false;
    if (!hasId(lanes, family)) {
        lanes.push_back(defaultLane(family));
        changed = true;
    }
    const std::string prefix = std::string(family) + "-";
    if (!hasPrefix(lanes, prefix)) {
        // The group is present by now, so the index is not -1. In events, audio, lyrics the group
        // is at 1 and "audio-1" goes in at 2, before lyrics.
        const auto group = indexOf(lanes, family);
        TimelineLane sublane = defaultLane(prefix + "1");
        sublane.volume = lanes[static_cast<std::size_t>(group)].volume;
        lanes.insert(lanes.begin() + group + 1, std::move(sublane));
        changed = true;
    }
    return changed;
}

// Moves `dragged` to the index of `target`; the lanes between shift one place towards where it came from.
void slide(std::vector<std::string>& ids, std::string_view dragged, std::string_view target) {
    // The target's index is taken before the erase, which makes the move work both ways. In a, b,
    // c, d, moving a to c gives t = 2 and b, c, a, d; moving d to b gives t = 1 and a, d, b, c.
    // `dragged` must be in the list, since its iterator is dereferenced unchecked.
    const auto t = std::find(ids.begin(), ids.end(), target) - ids.begin();
    const auto from = std::find(ids.begin(), ids.end(), dragged);
    std::string moved = *from;
    ids.erase(from);
    // A target that was found gives at most the shortened size, where insert appends; the limit
    // matters only for an absent target, whose t is the old size.
    const auto at = std::min<std::ptrdiff_t>(t, static_cast<std::ptrdiff_t>(ids.size()));
    ids.insert(ids.begin() + at, std::move(moved));
}

// Values are 0xRRGGBB. "backing" has no branch of its own and shares the last value with unknown
// families.
std::uint32_t familyColour(std::string_view family) {
    if (family == "events") {
        return 0xFFBF47;
    }
    if (family == "sections") {
        return 0xFF8FB1;
    }
    if (family == "chords") {
        return 0xF5A524;
    }
    if (family == "lyrics") {
        return 0xB28CFF;
    }
    if (family == "audio") {
        return 0x83D17E;
    }
    return 0x70B7FF;
}

} // namespace

// An empty optional means "leave as it is", so a height that is set cannot be cleared this way.
// The id and the output are not part of LaneChanges and carry over. Values are stored as given;
// the caller keeps them in range.
TimelineLane TimelineLane::copyWith(const LaneChanges& changes) const {
    TimelineLane copy = *this;
    if (changes.name) {
        copy.name = *changes.name;
    }
    if (changes.collapsed) {
        copy.collapsed = *changes.collapsed;
    }
    if (changes.volume) {
        copy.volume = *changes.volume;
    }
    if (changes.height) {
        copy.height = *changes.height;
    }
    return copy;
}

Json TimelineLane::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    out["collapsed"] = collapsed;
    out["volume"] = volume;
    // Unset optionals are left out rather than written as null; fromJson reads a missing key back
    // as none.
    if (output) {
        out["output"] = *output;
    }
    if (height) {
        out["height"] = *height;
    }
    return out;
}

TimelineLane TimelineLane::fromJson(const Json& value) {
    const Json& map = json::requireObject(value, "lane");
    TimelineLane out;
    out.id = json::requireString(map, "id", "lane");
    out.name = json::requireString(map, "name", "lane");
    const Json* collapsed = json::find(map, "collapsed");
    // Only a JSON true collapses the lane; a missing key or a value of another type counts as
    // false instead of failing the load.
    out.collapsed = collapsed && collapsed->is_boolean() && collapsed->get<bool>();
    // A missing volume means full volume; 1.7 becomes 1.0 and -0.2 becomes 0.0.
    out.volume = std::clamp(json::optionalNumber(map, "volume", "lane").value_or(1.0), 0.0, 1.0);
    out.output = json::optionalString(map, "output", "lane");
    // No height stays none and is not replaced by the minimum; a stored 20 becomes 41.4.
    if (const auto height = json::optionalNumber(map, "height", "lane")) {
        out.height = std::clamp(*height, kMinLaneHeight, kMaxLaneHeight);
    }
    return out;
}

LaneList defaultLanes() {
    static const LaneList lanes{
        lane("events", "Events"),          lane("sections", "Sections"),
        lane("chords", "Chords"),          lane("lyrics", "Lyrics"),
        lane("audio", "Audio Cues"),       lane("audio-1", "Audio Cues 1"),
        lane("backing", "Backing Tracks"), lane("backing-1", "Backing Tracks 1"),
    };
    return lanes;
}

// One pass drops duplicates and old ids, then the missing lanes are added. An empty input ends as
// events, sections, audio, audio-1, chords, lyrics, backing, backing-1.
LaneList normalizeLanes(const LaneList& input) {
    std::vector<TimelineLane> lanes;
    // The repairs below add at most eight lanes.
    lanes.reserve(input.size() + 8);
    // Looked up before the pass, because a "midi" lane may stand ahead of the events lane that
    // replaces it.
    const bool hasEvents =
        std::any_of(input.begin(), input.end(), [](const auto& l) { return l.id == "events"; });
    std::set<std::string, std::less<>> seen;
    bool changed = false;
    for (const auto& original : input) {
        TimelineLane l = original;
        if (l.id == "midi") {
            // The older name of the events lane; when both are present the newer lane wins.
            if (hasEvents) {
                changed = true;
                continue;
            }
            // The lane keeps its name, volume and other fields. A second "midi" lane gets the same
            // id and is dropped as a duplicate below.
            l.id = "events";
            changed = true;
        } else if (l.id.starts_with("midi-")) {
            changed = true;
            continue;
        }
        // Ids must be unique for the song to be saved again; the first lane of an id wins.
        if (!seen.insert(l.id).second) {
            changed = true;
            continue;
        }
        lanes.push_back(std::move(l));
    }
    // Must come before the sections repair, which inserts behind the events lane and needs its
    // index.
    if (!hasId(lanes, "events")) {
        lanes.insert(lanes.begin(), defaultLane("events"));
        changed = true;
    }
    // The call stands left of || so that it runs even when `changed` is already true; the other
    // way round the repair would be skipped.
    changed = repairFamily(lanes, "audio") || changed;
    if (!hasId(lanes, "sections")) {
        lanes.insert(lanes.begin() + indexOf(lanes, "events") + 1, defaultLane("sections"));
        changed = true;
    }
    for (std::string_view id : {"chords", "lyrics"}) {
        if (!hasId(lanes, id)) {
            lanes.push_back(defaultLane(id));
            changed = true;
        }
    }
    changed = repairFamily(lanes, "backing") || changed;
    // An intact list comes back as the input itself, not as a rebuilt equal one.
    return changed ? LaneList(std::move(lanes)) : input;
}

std::string laneSection(std::string_view laneId) {
    const auto dash = laneId.find('-');
    return std::string(dash == std::string_view::npos ? laneId : laneId.substr(0, dash));
}

// Sections, lyrics and chords have a fixed lane, while audio, note and backing cues name their
// own. Kinds without a case land in events. The id is not checked against a lane list.
std::string laneOf(const Cue& cue) {
    switch (cue.kind()) {
    case EventKind::section:
        return "sections";
    case EventKind::audio:
        return cue.audioLane();
    case EventKind::lyric:
        return "lyrics";
    case EventKind::chord:
        return "chords";
    case EventKind::note:
    case EventKind::backing:
        return cue.laneId();
    default:
        return "events";
    }
}

// Groups trade places with groups, and sublanes only within their family: "audio-1" may go to
// "audio-2", but not to "backing-1" or "audio". Sections can be neither dragged nor dropped on,
// though it still shifts when another group moves past it. Only the ids are judged; reorderLanes
// checks that both lanes exist.
bool canReorderLane(std::string_view dragged, std::string_view target) {
    if (dragged == target || dragged == "sections" || target == "sections") {
        return false;
    }
    if (isSublane(dragged) != isSublane(target)) {
        return false;
    }
    return !isSublane(dragged) || laneSection(dragged) == laneSection(target);
}

// Lanes are found again by the first match of their id, so the list needs unique ids, as
// normalizeLanes leaves it.
LaneList reorderLanes(const LaneList& lanes, std::string_view dragged, std::string_view target) {
    const std::vector<TimelineLane> list = lanes.toVector();
    if (!canReorderLane(dragged, target) || indexOf(list, dragged) < 0 || indexOf(list, target) < 0) {
        return lanes;
    }
    std::vector<TimelineLane> result;
    result.reserve(list.size());
    if (isSublane(dragged)) {
        const std::string prefix = laneSection(dragged) + "-";
        std::vector<std::string> ids;
        for (const auto& l : list) {
            if (l.id.starts_with(prefix)) {
                ids.push_back(l.id);
            }
        }
        slide(ids, dragged, target);
        // The places held by the family stay put and only their contents change. In audio,
        // audio-1, audio-2, lyrics, audio-3, dragging audio-3 to audio-1 gives audio, audio-3,
        // audio-1, lyrics, audio-2.
        std::size_t next = 0;
        for (const auto& l : list) {
            result.push_back(
                l.id.starts_with(prefix) ? list[static_cast<std::size_t>(indexOf(list, ids[next++]))] : l);
        }
    } else {
        std::vector<std::string> ids;
        for (const auto& l : list) {
            if (!isSublane(l.id)) {
                ids.push_back(l.id);
            }
        }
        slide(ids, dragged, target);
        std::set<std::string, std::less<>> placed;
        // Each group is followed by its sublanes in their old order, so they travel with it. In
        // events, audio, audio-1, lyrics, dragging audio to lyrics gives events, lyrics, audio,
        // audio-1.
        for (const auto& id : ids) {
            result.push_back(list[static_cast<std::size_t>(indexOf(list, id))]);
            for (const auto& l : list) {
                if (isSublane(l.id) && laneSection(l.id) == id) {
                    result.push_back(l);
                    placed.insert(l.id);
                }
            }
        }
        // Sublanes without a lane of their family stay, at the end, rather than vanishing with their cues.
        for (const auto& l : list) {
            if (isSublane(l.id) && !placed.contains(l.id)) {
                result.push_back(l);
            }
        }
    }
    return LaneList(std::move(result));
}

// Bits above the lowest 24 are ignored. 0xFFBF47 gives 255/255, 191/255 and 71/255, about 1.0,
// 0.749 and 0.278.
Colour Colour::fromRgb(std::uint32_t rgb) {
    return Colour{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

Colour LanePalette::of(std::string_view laneId) const {
    const std::string family = laneSection(laneId);
    if (const auto it = overrides.find(family); it != overrides.end()) {
        return it->second;
    }
    return Colour::fromRgb(familyColour(family));
}

// A setting that is missing, blank or not a plain hexadecimal number is skipped, and that family
// keeps its own colour.
LanePalette readLanePalette(const SettingsReader& read) {
    LanePalette palette;
    for (std::string_view family : kFamilies) {
        const auto stored = read(laneColourSetting(family));
        if (!stored) {
            continue;
        }
        const std::string value = text::trimmed(*stored);
        if (value.empty()) {
            continue;
        }
        std::uint64_t number = 0;
        const char* end = value.data() + value.size();
        // from_chars accepts no "0x" and may stop early, so the end is compared too: "12zz" stops
        // at the first z and is refused. Digits that overflow 64 bits are reported in `ec`.
        const auto [ptr, ec] = std::from_chars(value.data(), end, number, 16);
        if (ec != std::errc() || ptr != end) {
            continue;
        }
        // Only the low six digits count: "80ffbf47" gives the same colour as "ffbf47".
        palette.overrides.emplace(std::string(family),
                                  Colour::fromRgb(static_cast<std::uint32_t>(number & 0xFFFFFF)));
    }
    return palette;
}

std::string laneColourSetting(std::string_view family) {
    return "lane_color." + std::string(family);
}

std::string encodeColour(const Colour& colour) {
    const auto channel = [](double v) {
        // Limiting each channel to 0..255 keeps it from spilling into its neighbour and the text
        // at six digits, which with the terminator fit the buffer. A channel of 1.2 gives 306 and
        // is stored as ff.
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(roundSaturated(v * 255.0), 0, 255));
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%06x",
                  static_cast<unsigned>(channel(colour.red) * 65536 + channel(colour.green) * 256 +
                                        channel(colour.blue)));
    return buffer;
}

} // namespace vensara
