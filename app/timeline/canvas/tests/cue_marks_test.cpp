// Event pills, markers and the take preview: labels, stacking and where they stand.
#include "cue_marks.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

// Fields not set here keep their CueData defaults. Tests rely on that for cues without a name, a
// count-in style or a click flag.
Cue event(std::string id, EventKind kind, Ms time, std::string name = {}) {
    CueData d;
    d.id = std::move(id);
    d.kind = kind;
    d.timeMs = time;
    d.name = std::move(name);
    d.laneId = "events";
    return Cue(std::move(d));
}

// Changes a copy of the data and builds a new cue from it, so the cue passed in stays as it was
// and one base can serve several rows of a table.
Cue with(Cue c, auto change) {
    CueData d = c.data();
    change(d);
    return Cue(std::move(d));
}

TEST(EventPill, ReadsItsNameOrWhatItsKindSays) {
    // These bases have empty names, so a label that shows the tempo, the style or the message must
    // come from the cue's other fields.
    const Cue tempo = with(event("t", EventKind::tempo, 0), [](CueData& d) { d.tempo = 128; });
    const Cue countIn = with(event("c", EventKind::countIn, 0), [](CueData& d) { d.count = CountIn::eight; });
    const Cue clickOff = with(event("k", EventKind::metronome, 0), [](CueData& d) { d.on = false; });
    const Cue note = with(event("n", EventKind::noteOn, 0), [](CueData& d) {
        d.channel = 2;
        d.number = 64;
        d.value = 90;
    });
    struct Case {
        const char* what;
        Cue cue;
        std::string expected;
    };
    // For tempo, count-in and click events the default name counts as no name, and the label is
    // made from the value: "Tempo change" at 128 gives "128 BPM", while "Bridge" stays. MIDI
    // events differ, as even their default name is shown and just a blank one gives way to kind,
    // number, value and channel. The channel appears as stored, so 2 reads "Ch. 2".
    const Case cases[] = {
        {"a tempo change shows its tempo", with(tempo, [](CueData& d) { d.name = "Tempo change"; }),
         "128 BPM"},
        {"a tempo with a name of its own shows the name", with(tempo, [](CueData& d) { d.name = "Bridge"; }),
         "Bridge"},
        {"a blank name counts as none", with(tempo, [](CueData& d) { d.name = "  "; }), "128 BPM"},
        {"a count-in shows its style in capitals", countIn, "8 BEATS"},
        {"a count-in without a style counts four", event("c4", EventKind::countIn, 0, "Count in"), "4 BEATS"},
        {"a click off", with(clickOff, [](CueData& d) { d.name = "Click off"; }), "CLICK OFF"},
        {"a click without a flag is on, as its default name says",
         event("k2", EventKind::metronome, 0, "Click on"), "CLICK ON"},
        {"a MIDI event shows its name, default or not", with(note, [](CueData& d) { d.name = "MIDI event"; }),
         "MIDI event"},
        {"a MIDI event with a blank name shows its message", note, "ON#64 / 90 / Ch. 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eventPillLabel(c.cue), c.expected) << c.what;
    }
}

TEST(EventPill, EventsAtOneTimeStackInRowsByIdAndCentreInTheLane) {
    // Listed out of id order, with one event alone at another time.
    const CueList cues({event("b", EventKind::tempo, 1000), event("c", EventKind::countIn, 1000),
                        event("z", EventKind::noteOn, 5000), event("a", EventKind::metronome, 1000)});
    // The result keeps the order of the list, while the row numbers follow the ids among events of
    // one time. Callers must not take a position in the result for a row.
    const std::vector<StackedEvent> stacked = stackEvents(cues);
    ASSERT_EQ(stacked.size(), 4u);
    std::vector<std::pair<std::string, int>> rows;
    for (const StackedEvent& e : stacked) {
        rows.push_back({e.cue->id(), e.row});
    }
    // At 1000 the ids a, b and c get rows 0, 1 and 2 although b is listed first. The lone z starts
    // again at row 0.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"b", 1}, {"c", 2}, {"z", 0}, {"a", 0}}));
    EXPECT_EQ(stacked[0].count, 3);
    EXPECT_EQ(stacked[2].count, 1);

    // Three rows fill a lane of 100 px from 5 px down; one row centres in a lane of 48.
    EXPECT_EQ(eventPillRect(stacked[1], 200, 40, 100, 50),
              (SceneRect{200 - 13.875, 40 + 5 + 3 + 60, 89.75, 24}));
    // Rows are 30 px high and hold a 24 px pill 3 px below their top. In the lane of 100 px three
    // rows leave 10 px, half of it above, so row 2 stands at 40 + 5 + 60 + 3 = 108. Here a single
    // row leaves 18 px, and 9 + 3 = 12. The pill starts 13.875 px left of its time, which is 9 px
    // plus half of the 9.75 px part, so that part is centred on the time.
    EXPECT_EQ(eventPillRect(stacked[2], 0, 0, 48, 500).y, 12);
    EXPECT_EQ(eventPillRect(stacked[2], 0, 0, 48, 500).width, 9 + 9.75 + 12 + 170 + 9) << "label capped";
}

TEST(EventPill, KnowsTheNextEventOfItsRowWhereItsLabelMustStop) {
    // Out of time order, so that the rows are found from merged runs.
    const CueList cues({event("y", EventKind::noteOn, 9000), event("b", EventKind::tempo, 1000),
                        event("z", EventKind::noteOn, 5000), event("a", EventKind::metronome, 1000),
                        event("w", EventKind::tempo, 9000), event("c", EventKind::countIn, 1000)});
    std::vector<std::pair<std::string, std::optional<Ms>>> next;
    // Collected in list order again, which is why the expected values below do not run by time.
    for (const StackedEvent& e : stackEvents(cues)) {
        next.push_back({e.cue->id(), e.nextInRowMs});
    }
    // For b the next event is y at 9000, not z at 5000, because z is alone at its time and so
    // stands in row 0. The label of b may run past z without touching it. An empty value means
    // that nothing follows in the row.
    const std::vector<std::pair<std::string, std::optional<Ms>>> expected{
        {"y", std::nullopt}, {"b", 9000}, {"z", 9000}, {"a", 5000}, {"w", std::nullopt}, {"c", std::nullopt}};
    EXPECT_EQ(next, expected) << "rows: a, z, w in the first; b, y in the second; c alone in the third";
}

TEST(Marker, ShowsItsNumberOnlyWhileMarkersAreTheJumpTarget) {
    const Cue marker = event("m1", EventKind::note, 3000, "Intro");
    // The number is passed in and printed unchanged, so the caller counts from one.
    EXPECT_EQ(markerLabel(marker, 2, JumpTarget::markers), "2. Intro");
    EXPECT_EQ(markerLabel(marker, 2, JumpTarget::sections), "Intro");
    // The rect begins 8 + 4.875 = 12.875 px left of the time, at 287.125. Its width is 25.75 px
    // around the diamond, 2 px more and the 40 px label: 67.75 in all.
    const SceneRect r = markerRect(300, 40);
    EXPECT_DOUBLE_EQ(r.x + (8 + 9.75 / 2), 300) << "the diamond's centre on the time";
    EXPECT_EQ(r.y, kMarkersTop);
    EXPECT_DOUBLE_EQ(r.width, 25.75 + 2 + 40);
}

TEST(RecordingPreview, StandsInTheRecordingLaneOrInAudio) {
    std::vector<TimelineLane> rows{{.id = "events", .name = "Events"},
                                   {.id = "audio", .name = "Audio"},
                                   {.id = "audio-1", .name = "Cue 1"},
                                   {.id = "audio-2", .name = "Cue 2"}};
    const LaneLayout open(LaneList(rows), {});
    // The open layout must be built before this line, since the same vector then describes the
    // folded state, in which the sublanes have no row of their own.
    rows[1].collapsed = true;
    const LaneLayout folded(LaneList(rows), {});
    const LaneRow& sub = *open.rowOf("audio-2");
    const LaneRow& group = *folded.rowOf("audio");
    struct Case {
        const char* what;
        // A reference, so both layouts must outlive the table.
        const LaneLayout& layout;
        std::optional<std::string> lane;
        std::optional<SceneRect> expected;
    };
    const Case cases[] = {
        {"in its sublane from the take's start", open, "audio-2", SceneRect{100, sub.top, 50, sub.height}},
        {"a hidden sublane gives the group lane, thin while collapsed", folded, "audio-2",
         SceneRect{100, group.top, 50, 10}},
        {"no recording lane gives the lane audio", open, std::nullopt,
         SceneRect{100, open.rowOf("audio")->top, 50, open.rowOf("audio")->height}},
    };
    for (const Case& c : cases) {
        // With 60000 ms across 600 px, a start at 10000 lies at x = 100 and 5000 ms of recording
        // are 50 px wide.
        EXPECT_EQ(recordingPreviewRect(c.layout, c.lane, 10000, 5000, 60000, 600), c.expected) << c.what;
    }
    // Without a start time there is no take to place, so there is no rect, even though the lane
    // exists.
    EXPECT_EQ(recordingPreviewRect(open, "audio-1", std::nullopt, 0, 60000, 600), std::nullopt);
    EXPECT_EQ(recordingPreviewRect(open, "audio-1", 0, 0, 60000, 600)->width, 1) << "at least 1 px";
    EXPECT_EQ(recordingPreviewText(12345), "Recording\n12.3 s");
    EXPECT_EQ(recordingPreviewText(0), "Recording\n0.0 s");
}

} // namespace
} // namespace vensara
