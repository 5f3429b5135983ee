// Blocks, pills and markers on the canvas against the fake page: selecting, opening, moving, resizing and
// cutting with the pointer, and the screenshots of what they look like.
#include "sections.h"
#include "support/canvas_harness.h"
#include "widget_helpers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vensara {
namespace {

// A minute-long song with a block in every family and a second audio sublane.
Song editingSong() {
    Song song = sublaneSong();
    // The second backing lane gives the marker drag a row to go to.
    song.lanes = song.lanes.pushBack(TimelineLane{.id = "backing-2", .name = "Backing Tracks 2"});
    // The sections fill 0 to 60000 without a gap, so a header time up to there lies in one. `a1`
    // has no duration and lasts as long as its audio, 3000 to 7000. `b1` is heard from 6000 to
    // 26000 and starts 2000 ms into its clip, which would begin at 4000; the tests below count on
    // these numbers.
    song.cues = CueList{
        makeCue({.id = "s1", .name = "Intro", .timeMs = 0, .kind = EventKind::section, .durationMs = 12000}),
        makeCue(
            {.id = "s2", .name = "Verse", .timeMs = 12000, .kind = EventKind::section, .durationMs = 24000}),
        makeCue(
            {.id = "s3", .name = "Chorus", .timeMs = 36000, .kind = EventKind::section, .durationMs = 24000}),
        makeCue({.id = "c1", .name = "Am", .timeMs = 12000, .kind = EventKind::chord, .durationMs = 6000}),
        makeCue({.id = "l1",
                 .name = "Here we go again",
                 .timeMs = 13000,
                 .kind = EventKind::lyric,
                 .durationMs = 9000}),
        makeCue(
            {.id = "l2", .name = "And again", .timeMs = 25000, .kind = EventKind::lyric, .durationMs = 3000}),
        makeCue({.id = "a1",
                 .name = "Count",
                 .timeMs = 3000,
                 .kind = EventKind::audio,
                 .audioDurationMs = 4000,
                 .laneId = "audio-1"}),
        makeCue({.id = "b1",
                 .name = "Strings",
                 .timeMs = 6000,
                 .kind = EventKind::backing,
                 .audioId = "strings",
                 .audioDurationMs = 40000,
                 .durationMs = 20000,
                 .offsetMs = 2000,
                 .laneId = "backing-1"}),
        makeCue(
            {.id = "m1", .name = "Drop", .timeMs = 40000, .kind = EventKind::note, .laneId = "backing-1"}),
    };
    return song;
}

TEST(BlockEditing, APressSelectsWithoutSeekingAndAClickNeitherSeeksNorClears) {
    CanvasHarness h(editingSong());
    QWidget* lanes = h.canvas.lanesBox();
    h.send(lanes, QEvent::MouseButtonPress, h.inLane(20000, "backing-1"));
    // The press alone selects, before it is known whether a click or a drag follows.
    EXPECT_EQ(h.page.calls, std::vector<std::string>{"onSelectCue"});
    EXPECT_EQ(h.page.selectedCueId, "b1");
    h.send(lanes, QEvent::MouseButtonRelease, h.inLane(20000, "backing-1"));
    // The click is held back until no second one can follow, so the double-click time has to pass
    // before the calls are compared.
    h.passWindow();
    // The click selects again. Comparing the whole list also shows that neither `onSeek` nor
    // `onClearSelection` was called.
    EXPECT_EQ(h.page.calls, (std::vector<std::string>{"onSelectCue", "onSelectCue"}));
    EXPECT_EQ(h.page.song.position, 0);
}

TEST(BlockEditing, ADoubleClickOpensABlockAndOnEmptySpaceAsksForANewMarkerAtTheExactTime) {
    CanvasHarness h(editingSong());
    // Snapping is on so that the unsnapped time below proves something.
    h.page.snapToGrid = true;
    h.page.rebuild();
    QWidget* lanes = h.canvas.lanesBox();
    h.doubleClick(lanes, h.inLane(15000, "lyrics"));
    EXPECT_EQ(h.count("onEditCue"), 1);
    EXPECT_EQ(h.count("onNewAt"), 0);
    h.passWindow();
    EXPECT_EQ(h.count("onGoTo"), 0) << "the first click of a double-click is no click";

    h.page.calls.clear();
    const QPointF empty = h.inLane(31234, "events");
    h.doubleClick(lanes, empty);
    h.passWindow();
    EXPECT_EQ(h.page.calls, std::vector<std::string>{"onNewAt"});
    ASSERT_EQ(h.page.newAtTimes.size(), 1u);
    // Pointer positions are in the box, times belong to the content, so the scroll offset is added
    // before converting.
    EXPECT_EQ(h.page.newAtTimes[0], h.canvas.timeAt(empty.x() + h.canvas.horizontalOffset())) << "unsnapped";
    // A time on the 1-s grid would leave no remainder, so this rules out that `timeAt` itself had
    // rounded.
    EXPECT_NE(h.page.newAtTimes[0] % 1000, 0);
}

TEST(BlockEditing, AClickOnTheLanePlayheadReachesWhatLiesBeneath) {
    CanvasHarness h(editingSong());
    // The playhead now stands over `l1`, which runs from 13000 to 22000, and over an empty spot of
    // the events lane.
    h.page.song = h.page.song.copyWith({.position = 20000});
    h.page.rebuild();
    QWidget* lanes = h.canvas.lanesBox();
    h.click(lanes, h.inLane(20000, "lyrics"));
    h.passWindow();
    // Press and click both select, and a lyric's click also goes to the cue; the playhead takes
    // none of it.
    EXPECT_EQ(h.page.calls, (std::vector<std::string>{"onSelectCue", "onSelectCue", "onGoTo"}));
    EXPECT_EQ(h.page.selectedCueId, "l1");

    h.page.calls.clear();
    h.click(lanes, h.inLane(20000, "events"));
    h.passWindow();
    EXPECT_EQ(h.page.calls, (std::vector<std::string>{"onClearSelection", "onSeek"}));
}

TEST(BlockEditing, ALyricDraggedIntoItsNeighbourStopsTouchingIt) {
    CanvasHarness h(editingSong());
    // The drag asks for 13000 + 30000 = 43000. `l1` is 9000 long and `l2` starts at 25000, so it
    // is held at 16000 and does not jump over.
    h.drag(h.canvas.lanesBox(), h.inLane(15000, "lyrics"), h.inLane(45000, "lyrics"), 6);
    EXPECT_EQ(h.cue("l1").timeMs(), 25000 - 9000);
    EXPECT_GE(h.count("onMoveCue"), 1);
    EXPECT_EQ(h.count("onMoveEnd"), 1);
    EXPECT_FALSE(h.canvas.gestures().draggedCueId());
}

TEST(BlockEditing, ADragCutShortByTheNextPressEndsAsADrop) {
    CanvasHarness h(editingSong());
    QWidget* lanes = h.canvas.lanesBox();
    h.send(lanes, QEvent::MouseButtonPress, h.inLane(15000, "lyrics"));
    for (const Ms at : {16000, 17000, 18000}) {
        h.send(lanes, QEvent::MouseMove, h.inLane(at, "lyrics"));
    }
    // Without a move reported, the next press would have no drag to end and the test would prove
    // nothing.
    ASSERT_GE(h.count("onMoveCue"), 1);
    // The release never came (it was let go outside the window): the next press cancels the drag.
    h.send(lanes, QEvent::MouseButtonPress, h.inLane(40000, "events"));
    // The second press closes the drag with the same single `onMoveEnd` that a release brings.
    EXPECT_EQ(h.count("onMoveEnd"), 1);
    EXPECT_FALSE(h.canvas.gestures().draggedCueId());
    h.send(lanes, QEvent::MouseButtonRelease, h.inLane(40000, "events"));
}

TEST(BlockEditing, AnAudioCueTakesAFreeSublaneAndStaysOutOfAnOccupiedOne) {
    CanvasHarness h(editingSong());
    QWidget* lanes = h.canvas.lanesBox();
    h.drag(lanes, h.inLane(5000, "audio-1"), h.inLane(5000, "audio-2"));
    EXPECT_EQ(h.cue("a1").laneId(), "audio-2");
    EXPECT_EQ(h.cue("a1").timeMs(), 3000);
    EXPECT_EQ(h.count("onMoveEnd"), 1);

    // `a2` fills `audio-1` from 1000 to 10000, over the whole of `a1`'s 3000 to 7000.
    h.page.song = h.page.song.copyWith({.cues = h.page.song.cues.pushBack(makeCue({.id = "a2",
                                                                                   .name = "Pad",
                                                                                   .timeMs = 1000,
                                                                                   .kind = EventKind::audio,
                                                                                   .audioDurationMs = 9000,
                                                                                   .laneId = "audio-1"}))});
    h.page.rebuild();
    h.drag(lanes, h.inLane(5000, "audio-2"), h.inLane(5000, "audio-1"));
    EXPECT_EQ(h.cue("a1").laneId(), "audio-2") << "audio-1 is taken at that time";
    EXPECT_EQ(h.cue("a1").timeMs(), 3000);
    // A drag that leaves the cue where it was still ends with `onMoveEnd`.
    EXPECT_EQ(h.count("onMoveEnd"), 2);
}

TEST(BlockEditing, ABackingTracksStartResizedStopsAtItsClip) {
    CanvasHarness h(editingSong());
    // Three px inside the block's left end is on its start edge, so the drag resizes and does not
    // move.
    const QPointF edge = h.inLane(6000, "backing-1") + QPointF(3, 0);
    h.drag(h.canvas.lanesBox(), edge, edge - QPointF(300, 0));
    const Cue& b1 = h.cue("b1");
    // The start goes back 2000 ms and the offset falls from 2000 to 0 with it: the sound stays
    // where it was in the song, only more of it is heard.
    EXPECT_EQ(b1.timeMs(), 4000) << "where the clip starts";
    EXPECT_EQ(b1.offsetMs(), 0);
    EXPECT_EQ(b1.timeMs() + b1.spanMs(), 26000) << "the end stays";
    EXPECT_GE(h.count("onResizeCue"), 1);
    EXPECT_EQ(h.count("onMoveEnd"), 1);
    EXPECT_EQ(h.count("onMoveCue"), 0);
}

TEST(BlockEditing, ShiftShowsTheCutLineAndAShiftClickCutsThere) {
    CanvasHarness h(editingSong());
    h.page.snapToGrid = true;
    h.page.rebuild();
    QWidget* header = h.canvas.headerBox();
    const QPointF over = h.inHeader(30321, 49);
    QTest::keyPress(&h.canvas, Qt::Key_Shift);
    h.send(header, QEvent::MouseMove, over, Qt::NoButton);
    const SceneItem* line = h.canvas.scene().find("cut-line");
    ASSERT_TRUE(line);
    // Scene rectangles are in content coordinates, so the header's scroll offset is added to the
    // pointer's x.
    EXPECT_NEAR(line->rect.x, over.x() + h.canvas.headerOffset(), 1e-6);
    EXPECT_EQ(h.canvas.headerBox()->cursor().shape(), Qt::CrossCursor);
    h.save("blocks_cut_line.png");

    h.click(header, over, Qt::ShiftModifier);
    h.passWindow();
    EXPECT_EQ(h.count("onCutSection"), 1);
    const std::vector<Cue> sections = sectionsOf(h.page.song.cues);
    // The cut falls into `s2`, 12000 to 36000, so the new section is at index 2 and `s3` moves to
    // index 3.
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[2].timeMs(), h.canvas.timeAt(over.x() + h.canvas.headerOffset())) << "unsnapped";

    QTest::keyRelease(&h.canvas, Qt::Key_Shift);
    EXPECT_FALSE(h.canvas.scene().find("cut-line"));
    h.click(header, h.inHeader(50000, 49));
    h.passWindow();
    EXPECT_EQ(h.count("onCutSection"), 1) << "a click without Shift only selects";
    EXPECT_EQ(h.page.selectedCueId, sections[3].id());
}

TEST(BlockEditing, AShiftClickOnASectionsEdgeStripIsTheSectionsClick) {
    CanvasHarness h(editingSong());
    QTest::keyPress(&h.canvas, Qt::Key_Shift);
    const QPointF edge = h.inHeader(36000, 49) + QPointF(3, 0);
    // Makes sure that the point hits the strip and not the block, or the test would show nothing
    // beyond an ordinary cut.
    ASSERT_EQ(h.canvas.scene().hitHeader(edge.x() + h.canvas.headerOffset(), 49)->kind,
              SceneItemKind::startEdge);
    h.click(h.canvas.headerBox(), edge, Qt::ShiftModifier);
    h.passWindow();
    QTest::keyRelease(&h.canvas, Qt::Key_Shift);
    EXPECT_EQ(h.count("onCutSection"), 1);
    // A tenth of this 24000-ms section is 2400; what is compared here is the number of sections,
    // not the place of the cut.
    EXPECT_EQ(sectionsOf(h.page.song.cues).size(), 4u) << "cut a tenth into the section, as near as it may";
}

TEST(BlockEditing, AMarkerClickGoesToItAndItsDragTakesARowOfItsFamily) {
    CanvasHarness h(editingSong());
    QWidget* header = h.canvas.headerBox();
    const QPointF marker = h.inHeader(40000, kMarkersTop + 12);
    h.click(header, marker);
    h.passWindow();
    // A marker selects once where a block in the lanes selects twice, on the press and on the
    // click.
    EXPECT_EQ(h.page.calls, (std::vector<std::string>{"onSelectCue", "onGoTo"}));
    EXPECT_EQ(h.page.song.position, 40000);

    // The drag begins in the header and is sent to that box throughout, so the target in the lanes
    // is turned into header coordinates by way of the screen.
    const QPointF down =
        header->mapFromGlobal(h.canvas.lanesBox()->mapToGlobal(h.inLane(40000, "backing-2")));
    h.drag(header, marker, down);
    EXPECT_EQ(h.cue("m1").laneId(), "backing-2");
    EXPECT_EQ(h.cue("m1").timeMs(), 40000);
    EXPECT_EQ(h.count("onMoveEnd"), 1);
}

TEST(BlockEditing, NarrowSectionsShowTheirNumbersCutAtTheirRightEdge) {
    // At 50 ms per px the first two parts are 20 and 12 px wide, the third starts at x = 32.
    Song song = sublaneSong();
    song.cues = CueList{
        makeCue({.id = "s1", .name = "Intro", .timeMs = 0, .kind = EventKind::section, .durationMs = 1000}),
        makeCue({.id = "s2", .name = "Hit", .timeMs = 1000, .kind = EventKind::section, .durationMs = 600}),
        makeCue(
            {.id = "s3", .name = "Verse", .timeMs = 1600, .kind = EventKind::section, .durationMs = 58400}),
    };
    CanvasHarness h(song, {1540, 500});
    ASSERT_DOUBLE_EQ(h.canvas.contentWidth(), 1200);
    // Only the jump target changes between two grabs, so a pixel that differs in the parts row is
    // due to the numbers.
    const auto partsRow = [&h](JumpTarget target) {
        h.page.jumpTarget = target;
        h.page.rebuild();
        h.settle();
        return grabImage(*h.canvas.headerBox());
    };
    const QImage plain = partsRow(JumpTarget::markers);
    const QImage numbered = partsRow(JumpTarget::sections);
    EXPECT_TRUE(h.canvas.scene().find("section-number-1") && h.canvas.scene().find("section-number-2"));
    // Whether the numbers change any pixel of the parts row between two x.
    const auto numbersShowIn = [&](int from, int to) {
        for (int y = static_cast<int>(kPartsRowTop); y < kPartsRowTop + kPartsRowHeight; ++y) {
            for (int x = from; x <= to; ++x) {
                if (pixelAt(numbered, QPointF(x, y)) != pixelAt(plain, QPointF(x, y))) {
                    return true;
                }
            }
        }
        return false;
    };
    // The ranges stay clear of the parts' ends at 20 and 32, since a difference there could belong
    // to either neighbour.
    EXPECT_TRUE(numbersShowIn(1, 18)) << "the 20-px part";
    EXPECT_TRUE(numbersShowIn(21, 30)) << "the 12-px part";
    // The range has to stay short: pixels changed by a number of the third part's own would count
    // as a difference as well.
    EXPECT_FALSE(numbersShowIn(32, 37)) << "the 12-px part's number is cut at its edge";
}

TEST(BlockEditing, TheRulerAndThePlayheadScrub) {
    CanvasHarness h(editingSong());
    h.page.snapToGrid = true;
    h.page.rebuild();
    QWidget* header = h.canvas.headerBox();
    h.drag(header, h.inHeader(10000, 10), h.inHeader(21400, 10));
    EXPECT_EQ(h.page.song.position, 21000) << "snapped to the 1-s grid";
    EXPECT_EQ(h.count("onClearSelection"), 1);
    EXPECT_GE(h.count("onSeek"), 2);
    h.page.calls.clear();
    // The first drag left the playhead at 21000, which is where this one has to grab it.
    h.drag(h.canvas.lanesBox(), h.inLane(21000, "events"), h.inLane(31400, "events"));
    EXPECT_EQ(h.page.song.position, 31000);
    EXPECT_EQ(h.count("onClearSelection"), 0) << "the playhead drags without touching the selection";
}

TEST(BlockEditingScreens, SelectedBlockAndLane) {
    CanvasHarness h(editingSong());
    h.page.selectedCueId = "l1";
    h.page.selectedLaneId = "backing-1";
    h.page.rebuild();
    const SceneItem* block = h.canvas.scene().find("clip-l1");
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->selected);
    EXPECT_TRUE(h.canvas.scene().find("section-number-2")) << "sections are numbered";
    h.save("blocks_selected.png");
}

TEST(BlockEditingScreens, ThreeStackedEventsWithTempoCountInAndClick) {
    Song song = editingSong();
    // The events are added as `e2`, `e1`, `e3` at one time, so the stacking checked below cannot
    // come from the order of insertion.
    song.cues = song.cues.pushBack(makeCue({.id = "e2",
                                            .name = "Tempo change",
                                            .timeMs = 8000,
                                            .kind = EventKind::tempo,
                                            .laneId = "events",
                                            .tempo = 128}));
    song.cues = song.cues.pushBack(makeCue(
        {.id = "e1", .name = "Count in", .timeMs = 8000, .kind = EventKind::countIn, .laneId = "events"}));
    song.cues = song.cues.pushBack(makeCue(
        {.id = "e3", .name = "Click on", .timeMs = 8000, .kind = EventKind::metronome, .laneId = "events"}));
    song.cues = song.cues.pushBack(makeCue({.id = "e4",
                                            .timeMs = 30000,
                                            .channel = 2,
                                            .number = 64,
                                            .kind = EventKind::controlChange,
                                            .laneId = "events"}));
    CanvasHarness h(song);
    EXPECT_GE(h.canvas.laneLayout().rowOf("events")->height, 100);
    std::vector<std::string> labels;
    for (const char* id : {"clip-e1", "clip-e2", "clip-e3", "clip-e4"}) {
        const SceneItem* pill = h.canvas.scene().find(id);
        ASSERT_TRUE(pill) << id;
        labels.push_back(h.canvas.scene().label(*pill));
    }
    // The labels come from kind and values, not from the names given above: `Tempo change` reads
    // 128 BPM. The 4 and the 100 are set nowhere in this test and come from defaults.
    EXPECT_EQ(labels, (std::vector<std::string>{"4 BEATS", "128 BPM", "CLICK ON", "CC#64 / 100 / Ch. 2"}));
    EXPECT_LT(h.canvas.scene().find("clip-e1")->rect.y, h.canvas.scene().find("clip-e2")->rect.y);
    h.click(h.canvas.lanesBox(), h.inLane(8000, "events", 0) + QPointF(20, 0));
    EXPECT_EQ(h.page.selectedCueId, "e2") << "the middle row";
    h.save("blocks_stacked_events.png");
}

TEST(BlockEditingScreens, RecordingPreview) {
    CanvasHarness h(editingSong());
    h.page.recordingLaneId = "audio-2";
    h.page.takeStartMs = 20000;
    h.page.takeElapsedMs = 12300;
    h.page.rebuild();
    const SceneItem* preview = h.canvas.scene().find("recording-preview");
    ASSERT_TRUE(preview);
    EXPECT_EQ(h.canvas.scene().label(*preview), "Recording\n12.3 s");
    EXPECT_EQ(preview->rect.y, h.canvas.laneLayout().rowOf("audio-2")->top);
    // 25000 lies inside the take, which reaches from 20000 to 32300.
    h.click(h.canvas.lanesBox(), h.inLane(25000, "audio-2"));
    h.passWindow();
    EXPECT_TRUE(h.page.calls.empty()) << "the lane content ignores the pointer while a take runs";
    h.save("blocks_recording_preview.png");
}

} // namespace
} // namespace vensara
