/*
 * Pins down the behaviour of timeline lanes: their JSON form, the repair of lane lists, moves by
 * drag and drop, lane colours and the lane each cue is drawn in. Most list tests work on lane ids,
 * building lists from ids and turning results back into ids to compare order. Repaired lists also
 * go through song validation, which ties the repair to what a save accepts. Where nothing should
 * change, the tests ask for the same list back, not just an equal one.
 */
#include "errors.h"
#include "sequence.h"
#include "song_validation.h"
#include "timeline_lane.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vensara {
namespace {

// Reduces a list to its ids in order, so a failed comparison prints just the order that differs.
std::vector<std::string> ids(const LaneList& lanes) {
    std::vector<std::string> out;
    for (const auto& lane : lanes) {
        out.push_back(lane.id);
    }
    return out;
}

// Each lane gets a name made from its id and default values for the rest, since the reorder tests
// look only at position.
LaneList lanesOf(std::initializer_list<std::string> laneIds) {
    std::vector<TimelineLane> lanes;
    for (const auto& id : laneIds) {
        lanes.push_back(TimelineLane{id, "Lane " + id});
    }
    return LaneList(std::move(lanes));
}

// The order of a complete lane list, with each group directly followed by its sublane. The repair
// cases that add or drop single lanes end here, and defaultLanes must match it.
const std::vector<std::string> kDefaultIds{"events", "sections", "chords",  "lyrics",
                                           "audio",  "audio-1",  "backing", "backing-1"};

TEST(TimelineLane, JsonWritesOptionalKeysOnlyWhenSetAndClampsOnRead) {
    TimelineLane lane{"audio-2", "Keys", true, 0.25, "out", 80.0};
    // Compared as text, not as parsed JSON, so the key order and the number format (80.0, not 80)
    // are fixed too.
    EXPECT_EQ(
        lane.toJson().dump(),
        (R"({"id":"audio-2","name":"Keys","collapsed":true,"volume":0.25,"output":"out","height":80.0})"));
    // Output and height are unset here, so their keys are missing, while collapsed and volume are
    // written even at their default values.
    EXPECT_EQ((TimelineLane{"events", "Events"}.toJson().dump()),
              R"({"id":"events","name":"Events","collapsed":false,"volume":1.0})");
    EXPECT_EQ(TimelineLane::fromJson(lane.toJson()), lane);

    const auto read = [](const char* text) { return TimelineLane::fromJson(Json::parse(text)); };
    // Out-of-range numbers are pulled to the nearest bound instead of being refused: volume 1.7
    // reads as 1.0, height 20 as the minimum and height 900 as the maximum.
    EXPECT_EQ(read(R"({"id":"a","name":"A","volume":1.7})").volume, 1.0);
    EXPECT_EQ(read(R"({"id":"a","name":"A"})").volume, 1.0);
    EXPECT_EQ(read(R"({"id":"a","name":"A","height":20})").height, kMinLaneHeight);
    EXPECT_EQ(read(R"({"id":"a","name":"A","height":900})").height, kMaxLaneHeight);
    // A wrong type in an optional key falls back to the default, but a missing or non-string id
    // throws, as does a value that is not an object.
    EXPECT_FALSE(read(R"({"id":"a","name":"A","collapsed":"yes"})").collapsed);
    EXPECT_THROW(read(R"({"name":"A"})"), ArgumentError);
    EXPECT_THROW(read(R"({"id":7,"name":"A"})"), ArgumentError);
    EXPECT_THROW(read(R"([1])"), ArgumentError);
}

TEST(TimelineLane, CopyWithKeepsIdAndOutput) {
    // The output is set so that the copy can show it survives; copyWith is given only name, volume
    // and height.
    TimelineLane lane{"backing-1", "B", false, 1.0, "x", std::nullopt};
    const auto copy = lane.copyWith({.name = "C", .volume = 0.5, .height = 90.0});
    EXPECT_EQ(copy.id, "backing-1");
    EXPECT_EQ(copy.output, "x");
    EXPECT_EQ(copy.name, "C");
    EXPECT_EQ(copy.volume, 0.5);
    EXPECT_EQ(copy.height, 90.0);
}

TEST(NormalizeLanes, RepairsListsFromOlderOrDamagedData) {
    struct Case {
        const char* what;
        std::vector<std::string> input;
        std::vector<std::string> expected;
    };
    // A midi lane turns into events when there is no events lane and is dropped when there is one;
    // midi-1 goes either way. In the last case audio-2 already serves as a sublane, so no audio-1
    // is added, and the missing groups land after the sublanes. The empty list yields audio before
    // chords, unlike the default order.
    const Case cases[] = {
        {"empty list",
         {},
         {"events", "sections", "audio", "audio-1", "chords", "lyrics", "backing", "backing-1"}},
        {"legacy midi lanes",
         {"midi", "midi-1", "sections", "chords", "lyrics", "audio", "audio-1", "backing", "backing-1"},
         {"events", "sections", "chords", "lyrics", "audio", "audio-1", "backing", "backing-1"}},
        {"midi beside events",
         {"events", "midi", "sections", "chords", "lyrics", "audio", "audio-1", "backing", "backing-1"},
         kDefaultIds},
        {"no backing lanes", {"events", "sections", "chords", "lyrics", "audio", "audio-1"}, kDefaultIds},
        {"backing without sublane",
         {"events", "sections", "chords", "lyrics", "audio", "audio-1", "backing"},
         kDefaultIds},
        {"duplicate id",
         {"events", "sections", "chords", "chords", "lyrics", "audio", "audio-1", "backing", "backing-1"},
         kDefaultIds},
        {"sublanes without their groups",
         {"events", "audio-2", "backing-1"},
         {"events", "sections", "audio-2", "backing-1", "audio", "chords", "lyrics", "backing"}},
    };
    for (const auto& c : cases) {
        std::vector<TimelineLane> lanes;
        for (const auto& id : c.input) {
            lanes.push_back(TimelineLane{id, id});
        }
        Song song;
        song.lanes = normalizeLanes(LaneList(lanes));
        EXPECT_EQ(ids(song.lanes), c.expected) << c.what;
        // The repaired list is one that a save takes.
        EXPECT_NO_THROW(validateSong(song)) << c.what;
    }
}

TEST(NormalizeLanes, KeepsLegacyLaneStateAndAudioVolume) {
    const LaneList lanes{TimelineLane{"midi", "Old MIDI", true, 0.3},
                         TimelineLane{"audio", "Audio", false, 0.5}};
    const auto repaired = normalizeLanes(lanes);
    // Only the id changes from midi to events; the user's name, collapsed state and volume carry
    // over.
    EXPECT_EQ(repaired[0], (TimelineLane{"events", "Old MIDI", true, 0.3}));
    const auto sub =
        std::find_if(repaired.begin(), repaired.end(), [](auto& l) { return l.id == "audio-1"; });
    // Stops the test here if the sublane is missing, because the next lines dereference the
    // iterator.
    ASSERT_NE(sub, repaired.end());
    EXPECT_EQ(sub->name, "Audio Cues 1");
    // The new sublane takes the 0.5 of its audio group rather than the default 1.0.
    EXPECT_EQ(sub->volume, 0.5);
}

TEST(NormalizeLanes, SoundListComesBackAsTheSameList) {
    const auto lanes = defaultLanes();
    // A list that needs no repair must come back as the same one, so callers can use sameAs to see
    // that nothing changed.
    EXPECT_TRUE(normalizeLanes(lanes).sameAs(lanes));
    EXPECT_EQ(ids(lanes), kDefaultIds);
}

TEST(ReorderLanes, MovesLanesAndKeepsTheListWhenNotAllowed) {
    struct Case {
        const char* dragged;
        const char* target;
        std::vector<std::string> expected; // empty: the very same list
    };
    const LaneList lanes = lanesOf({"events", "sections", "chords", "lyrics", "audio", "audio-1", "audio-2",
                                    "backing", "backing-1", "backing-2"});
    // A group moves with its sublanes: audio dropped on events takes audio-1 and audio-2 along.
    // Moving down lands after the target's whole block, so events dropped on backing ends up
    // behind backing-2. Refused moves are a sublane into another family, chords and sections onto
    // each other, a group onto its own sublane, a lane onto itself and an unknown id.
    const Case cases[] = {
        {"chords",
         "lyrics",
         {"events", "sections", "lyrics", "chords", "audio", "audio-1", "audio-2", "backing", "backing-1",
          "backing-2"}},
        {"backing-2",
         "backing-1",
         {"events", "sections", "chords", "lyrics", "audio", "audio-1", "audio-2", "backing", "backing-2",
          "backing-1"}},
        {"audio",
         "events",
         {"audio", "audio-1", "audio-2", "events", "sections", "chords", "lyrics", "backing", "backing-1",
          "backing-2"}},
        {"events",
         "backing",
         {"sections", "chords", "lyrics", "audio", "audio-1", "audio-2", "backing", "backing-1", "backing-2",
          "events"}},
        {"audio-1", "backing-1", {}},
        {"chords", "sections", {}},
        {"sections", "chords", {}},
        {"audio", "audio-1", {}},
        {"chords", "chords", {}},
        {"nothing", "chords", {}},
    };
    for (const auto& c : cases) {
        const auto result = reorderLanes(lanes, c.dragged, c.target);
        if (c.expected.empty()) {
            EXPECT_TRUE(result.sameAs(lanes)) << c.dragged << " onto " << c.target;
        } else {
            EXPECT_EQ(ids(result), c.expected) << c.dragged << " onto " << c.target;
        }
    }
}

TEST(ReorderLanes, KeepsSublanesWhoseGroupIsMissing) {
    // There is no audio lane for audio-1 to follow. The move must not lose it, so it ends up last,
    // behind the backing block.
    const LaneList lanes = lanesOf({"events", "chords", "audio-1", "backing", "backing-1"});
    EXPECT_EQ(ids(reorderLanes(lanes, "chords", "events")),
              (std::vector<std::string>{"chords", "events", "backing", "backing-1", "audio-1"}));
}

TEST(LanePalette, OverridesFamiliesFromSettings) {
    // Stands in for the settings store and answers nullopt for keys that are not set. The three
    // values cover a padded colour, text that is not a colour and an empty string.
    const auto palette = readLanePalette([](std::string_view key) -> std::optional<std::string> {
        if (key == "lane_color.audio") {
            return "  00ff00 ";
        }
        if (key == "lane_color.events") {
            return "not hex";
        }
        if (key == "lane_color.chords") {
            return "";
        }
        return std::nullopt;
    });
    // The sublane audio-3 takes the colour set for its family, and the spaces around the value are
    // ignored. Unusable values leave the default colour in place.
    EXPECT_EQ(palette.of("audio-3"), Colour::fromRgb(0x00FF00));
    EXPECT_EQ(palette.of("events"), Colour::fromRgb(0xFFBF47));
    EXPECT_EQ(palette.of("chords"), Colour::fromRgb(0xF5A524));
    EXPECT_EQ(palette.of("backing-2"), Colour::fromRgb(0x70B7FF));
    // An id of no known family gets the same colour as the backing lanes.
    EXPECT_EQ(palette.of("unknown"), Colour::fromRgb(0x70B7FF));
    EXPECT_EQ(laneColourSetting("lyrics"), "lane_color.lyrics");
}

TEST(LanePalette, EncodesColoursAsSixHexDigits) {
    EXPECT_EQ(encodeColour(Colour{1, 0, 0}), "ff0000");
    // Leading zeros are kept, so the result is six digits long even for dark colours.
    EXPECT_EQ(encodeColour(Colour::fromRgb(0x000010)), "000010");
    EXPECT_EQ(encodeColour(Colour{0.5, 0.5, 0.5}), "808080"); // 127.5 rounds away from zero
}

TEST(LaneOf, DrawsEachKindInItsLane) {
    // The lane id x belongs to no family, so the cases that use it show that the kind alone picks
    // the lane.
    const auto cue = [](EventKind kind, std::string laneId) {
        CueData d;
        d.id = "c";
        d.kind = kind;
        d.laneId = std::move(laneId);
        return Cue(std::move(d));
    };
    EXPECT_EQ(laneOf(cue(EventKind::section, "x")), "sections");
    EXPECT_EQ(laneOf(cue(EventKind::controlChange, "x")), "events");
    EXPECT_EQ(laneOf(cue(EventKind::tempo, "x")), "events");
    EXPECT_EQ(laneOf(cue(EventKind::audio, "audio-3")), "audio-3");
    // An audio cue may not sit in a backing lane, so it falls back to audio-1, whereas audio-3
    // above is kept. A note, in contrast, stays in backing-2.
    EXPECT_EQ(laneOf(cue(EventKind::audio, "backing-1")), "audio-1");
    EXPECT_EQ(laneOf(cue(EventKind::lyric, "x")), "lyrics");
    EXPECT_EQ(laneOf(cue(EventKind::chord, "x")), "chords");
    EXPECT_EQ(laneOf(cue(EventKind::note, "backing-2")), "backing-2");
    EXPECT_EQ(laneOf(cue(EventKind::backing, "backing-2")), "backing-2");
}

} // namespace
} // namespace vensara
