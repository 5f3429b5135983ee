// The controls of each lane header row by its lane's class, and the height drag's bounds.
#include "lane_header_logic.h"

#include <gtest/gtest.h>

namespace vensara::lane_header {
namespace {

// The "N:" before the id makes names differ from ids, so a tooltip that used the id in place of
// the name would fail.
LaneList lanesOf(std::initializer_list<const char*> ids) {
    std::vector<TimelineLane> out;
    for (const char* id : ids) {
        out.push_back({.id = id, .name = std::string("N:") + id});
    }
    return LaneList(out);
}

// Builds the name in the same way as lanesOf, because a row is checked with a lane of its own
// beside the list it belongs to.
TimelineLane lane(const char* id, bool collapsed = false) {
    return {.id = id, .name = std::string("N:") + id, .collapsed = collapsed};
}

// A row's controls in a few words: record, import, add tooltip, knob size, fold, height strip.
std::string summary(const RowControls& c) {
    std::string out;
    if (c.record) {
        // The word tells whether this lane is the one recording, and "(off)" marks a button that
        // is shown but cannot be pressed.
        out += std::string(c.recording ? "stop" : "record") + (c.recordEnabled ? "" : "(off)") + " ";
    }
    if (c.import) {
        out += "import ";
    }
    if (c.add) {
        out += "add[" + c.addTooltip + "] ";
    }
    // A knob size of 0 means that the row has no knob. The space kept in its place is printed
    // instead, so the table also checks that the other controls stay aligned.
    out += c.knobSize ? "knob" + std::to_string(c.knobSize) : "space" + std::to_string(c.knobSpace);
    out += c.fold ? " fold[" + c.foldTooltip + "]" : " nofold";
    out += c.heightStrip ? " strip" : "";
    return out;
}

TEST(LaneHeaderRow, ControlsFollowTheLaneClass) {
    // Two lists are needed because the add button depends on the neighbours: a group lane that has
    // sublanes adds another sublane, while one without them adds audio to itself.
    const LaneList withSubs = lanesOf({"events", "sections", "chords", "lyrics", "audio", "audio-1",
                                       "audio-2", "backing", "backing-1", "click"});
    const LaneList bare = lanesOf({"events", "audio", "backing"});
    // The first flag stands for adding audio sublanes, the second for backing ones. With the first
    // off, the audio lane loses its add button altogether; it is not shown disabled.
    const SublaneCallbacks both{true, true};
    struct Case {
        const char* what;
        TimelineLane lane;
        // A reference to one of the two lists above, which must stay alive until the loop has run.
        const LaneList& lanes;
        std::optional<std::string> recording;
        SublaneCallbacks callbacks;
        bool narrow;
        std::string expected;
    };
    // The rows differ from a neighbour in one condition at a time. A narrow canvas shrinks the
    // knob or its space from 34 to 26, a collapsed lane loses its height strip but keeps the other
    // controls, and a recording in audio-2 turns its button into "stop" while that of audio-1 is
    // off. Events, chords and lyrics have no fold button, unlike the other lanes here.
    const Case cases[] = {
        {"events", lane("events"), withSubs, {}, both, false, "add[Add an event] space34 nofold strip"},
        {"lyrics",
         lane("lyrics"),
         withSubs,
         {},
         both,
         false,
         "add[Add a lyric line at the playhead] space34 nofold strip"},
        {"chords, narrow",
         lane("chords"),
         withSubs,
         {},
         both,
         true,
         "add[Add a chord at the playhead] space26 nofold strip"},
        {"audio with sublanes",
         lane("audio"),
         withSubs,
         {},
         both,
         false,
         "add[Add cue sublane] space34 fold[Collapse N:audio] strip"},
        {"audio without sublanes",
         lane("audio"),
         bare,
         {},
         both,
         false,
         "add[Add audio cue to N:audio] space34 fold[Collapse N:audio] strip"},
        {"audio with sublanes but no callback",
         lane("audio"),
         withSubs,
         {},
         {false, true},
         false,
         "space34 fold[Collapse N:audio] strip"},
        {"a collapsed audio sublane",
         lane("audio-1", true),
         withSubs,
         {},
         both,
         false,
         "record knob34 fold[Expand N:audio-1]"},
        {"an audio sublane while another records", lane("audio-1"), withSubs, "audio-2", both, false,
         "record(off) knob34 fold[Collapse N:audio-1] strip"},
        {"the recording sublane", lane("audio-2"), withSubs, "audio-2", both, false,
         "stop knob34 fold[Collapse N:audio-2] strip"},
        {"backing with sublanes",
         lane("backing"),
         withSubs,
         {},
         both,
         false,
         "import add[Add backing sublane] space34 fold[Collapse N:backing] strip"},
        {"backing without sublanes",
         lane("backing"),
         bare,
         {},
         both,
         false,
         "import add[Import audio into N:backing] space34 fold[Collapse N:backing] strip"},
        {"a backing sublane, narrow",
         lane("backing-1"),
         withSubs,
         {},
         both,
         true,
         "knob26 fold[Collapse N:backing-1] strip"},
        {"another family lane",
         lane("click"),
         withSubs,
         {},
         both,
         false,
         "add[Import audio into N:click] space34 fold[Collapse N:click] strip"},
    };
    for (const Case& c : cases) {
        // The collapsed case uses 46, the smallest height that still gives the large knob, so it
        // expects "knob34" as the taller rows do.
        const double height = c.lane.collapsed ? 46 : 48;
        EXPECT_EQ(summary(rowControls(c.lane, c.lanes, height, c.narrow, c.recording, c.callbacks)),
                  c.expected)
            << c.what;
    }
    const RowControls recording = rowControls(lane("audio-2"), withSubs, 48, false, "audio-2", both);
    // The summary leaves out the record tooltip and the knob's label, so they are checked
    // separately. Both must contain the lane's name.
    EXPECT_EQ(recording.recordTooltip, "Finish recording into N:audio-2");
    EXPECT_EQ(rowControls(lane("audio-1"), withSubs, 48, false, {}, both).recordTooltip,
              "Record into N:audio-1");
    EXPECT_EQ(rowControls(lane("backing-1"), withSubs, 48, false, {}, both).knobLabel, "N:backing-1 volume");
    // The action behind the button has to agree with its tooltip: backing without sublanes imports
    // audio, as its row in the table says.
    EXPECT_EQ(addInLane(lane("backing"), bare), LaneAdd::importAudio);
}

TEST(LaneHeaderRow, TheKnobIsLargeFromFortySixPixelsOnAWideCanvas) {
    // The limit of 46 belongs to the large size, and a narrow canvas overrules the height, so even
    // 300 px gives the small knob.
    EXPECT_EQ(knobSize(46, false), 34);
    EXPECT_EQ(knobSize(45.9, false), 26);
    EXPECT_EQ(knobSize(300, true), 26);
}

TEST(LaneHeaderRow, AHeightDragStaysWithinTheFloorAndThreeHundred) {
    // The arguments are the height at the start, the distance dragged and the floor. 48 - 30 = 18
    // is raised to 41.4, and 290 + 30 = 320 is lowered to 300.
    EXPECT_DOUBLE_EQ(draggedHeight(48, -30, 41.4), 41.4);
    EXPECT_DOUBLE_EQ(draggedHeight(290, 30, 41.4), 300);
    EXPECT_DOUBLE_EQ(draggedHeight(100, 20, 46), 120);
    // 310 - 50 = 260 lies below both bounds and must end at 310. The floor may exceed the cap, and
    // std::clamp has undefined behaviour when its lower bound is above the upper one.
    EXPECT_DOUBLE_EQ(draggedHeight(310, -50, 310), 310) << "a floor above 300 wins";
}

} // namespace
} // namespace vensara::lane_header
