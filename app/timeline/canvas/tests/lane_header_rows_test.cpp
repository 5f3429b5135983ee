// The lane header rows on the canvas against the fake page: their controls, dragging a lane to a new place,
// dragging a lane's height, recording and the volume knobs.
#include "ds_button.h"
#include "ds_tooltip.h"
#include "support/canvas_harness.h"
#include "widget_helpers.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace vensara {
namespace {

// Reduces a list to its order, so two lists can be compared without regard to heights, volumes or
// other fields.
std::vector<std::string> laneIds(const LaneList& lanes) {
    std::vector<std::string> ids;
    for (const TimelineLane& lane : lanes) {
        ids.push_back(lane.id);
    }
    return ids;
}

// Adds to the canvas harness a lookup of header rows and two drags made of real mouse events. The
// drags plan their path in global coordinates and translate each point for the grabbed widget.
struct RowsHarness : CanvasHarness {
    using CanvasHarness::CanvasHarness;

    LaneHeaderRow& row(const std::string& id) {
        LaneHeaderRow* r = canvas.laneHeaders()->row(id);
        // Throwing makes a missing row fail the test with its id, where dereferencing null would
        // end the whole run.
        if (!r) {
            throw std::out_of_range(id);
        }
        return *r;
    }

    // Presses `grabbed` at its centre, moves in steps to the centre of `over` and, unless told not to, lets
    // go.
    void dragTo(QWidget* grabbed, QWidget* over, int steps, bool release = true, QPointF overAt = {-1, -1}) {
        const QPointF start(grabbed->width() / 2.0, grabbed->height() / 2.0);
        // A negative x stands for "no point given" and selects the centre, so a real target must
        // have an x of 0 or more.
        const QPointF target = overAt.x() < 0 ? QPointF(over->width() / 2.0, over->height() / 2.0) : overAt;
        // Start and end are fixed on the screen before the press. If the layout shifts during the
        // drag, the pointer still follows the planned line.
        const QPointF from = grabbed->mapToGlobal(start);
        const QPointF to = over->mapToGlobal(target);
        send(grabbed, QEvent::MouseButtonPress, start);
        // Counting from 1 up to and including steps makes the last move land exactly on the
        // target. The cast to double matters, since i / steps in integers would be 0 until the
        // last step.
        for (int i = 1; i <= steps; ++i) {
            send(grabbed, QEvent::MouseMove,
                 grabbed->mapFromGlobal(from + (to - from) * (double(i) / steps)));
        }
        // Without the release the drag stays open, so a test can look at the ghost and the
        // highlight. That test then has to send the release itself.
        if (release) {
            send(grabbed, QEvent::MouseButtonRelease, grabbed->mapFromGlobal(to));
        }
    }

    // Moves straight down, or up for a negative dy. The points are global because a height strip
    // moves along with the row it resizes, and a path in its own coordinates would shift with it.
    void dragBy(QWidget* grabbed, double dy, int steps) {
        const QPointF from = grabbed->mapToGlobal(QPointF(grabbed->width() / 2.0, grabbed->height() / 2.0));
        send(grabbed, QEvent::MouseButtonPress, grabbed->mapFromGlobal(from));
        for (int i = 1; i <= steps; ++i) {
            send(grabbed, QEvent::MouseMove, grabbed->mapFromGlobal(from + QPointF(0, dy * i / steps)));
        }
        send(grabbed, QEvent::MouseButtonRelease, grabbed->mapFromGlobal(from + QPointF(0, dy)));
    }
};

TEST(LaneHeaderRows, ChordsDraggedOntoLyricsReorderWithAGhostAndAHighlight) {
    RowsHarness h(sublaneSong());
    // Taken before the drag, because the drop replaces the lanes in the page's song.
    const LaneList before = h.page.song.lanes;
    h.dragTo(h.row("chords").grip(), &h.row("lyrics"), 5, false);
    LaneHeaderRows& rows = *h.canvas.laneHeaders();
    EXPECT_EQ(rows.draggedLaneId(), "chords");
    EXPECT_EQ(rows.dropTargetId(), "lyrics");
    // Checked with ASSERT because the next line dereferences the ghost.
    ASSERT_TRUE(rows.ghost());
    EXPECT_TRUE(rows.ghost()->isVisible());
    EXPECT_EQ(h.row("lyrics").cursor().shape(), Qt::ClosedHandCursor);
    h.save("lanes_drag_ghost.png");
    // The release goes to the grip and not to the row under the pointer, as Qt sends mouse events
    // to the widget that was pressed. The point over lyrics is therefore mapped into the grip's
    // coordinates.
    h.send(h.row("chords").grip(), QEvent::MouseButtonRelease,
           h.row("chords").grip()->mapFromGlobal(h.row("lyrics").mapToGlobal(QPointF(40, 10))));
    EXPECT_EQ(h.count("onReorderLane"), 1);
    // The expected order comes from the same reordering rule. The check after it rules out that
    // both lists match merely because nothing moved.
    EXPECT_EQ(laneIds(h.page.song.lanes), laneIds(reorderLanes(before, "chords", "lyrics")));
    EXPECT_NE(laneIds(h.page.song.lanes), laneIds(before));
    EXPECT_FALSE(rows.draggedLaneId());
    EXPECT_FALSE(rows.ghost());
}

TEST(LaneHeaderRows, ARowThatRefusesTheLaneShowsNoHighlightAndTheDropChangesNothing) {
    RowsHarness h(sublaneSong());
    const LaneList before = h.page.song.lanes;
    h.dragTo(h.row("chords").grip(), &h.row("audio-1"), 5, false);
    // The drag itself is running, which shows that the missing target comes from the row's refusal
    // and not from a press that was never recognised.
    EXPECT_EQ(h.canvas.laneHeaders()->draggedLaneId(), "chords");
    EXPECT_FALSE(h.canvas.laneHeaders()->dropTargetId());
    h.send(h.row("chords").grip(), QEvent::MouseButtonRelease,
           h.row("chords").grip()->mapFromGlobal(h.row("audio-1").mapToGlobal(QPointF(40, 10))));
    EXPECT_EQ(h.count("onReorderLane"), 0);
    EXPECT_EQ(laneIds(h.page.song.lanes), laneIds(before));
}

TEST(LaneHeaderRows, AHeightDragStopsAtTheFloorAndAtThreeHundredAndEndsOnce) {
    RowsHarness h(sublaneSong());
    // Reads the height stored in the page's song, not the one drawn. A lane without a stored
    // height gives 0 and a missing lane -1, neither of which matches an expected value.
    const auto height = [&] {
        for (const TimelineLane& lane : h.page.song.lanes) {
            if (lane.id == "lyrics") {
                return lane.height.value_or(0);
            }
        }
        return -1.0;
    };
    h.dragBy(h.row("lyrics").heightStrip(), -120, 6);
    EXPECT_DOUBLE_EQ(height(), kMinLaneHeight);
    EXPECT_EQ(h.count("onLaneHeightEnd"), 1);
    // The canvas's own layout has to agree with the stored height without a rebuild from the test.
    EXPECT_DOUBLE_EQ(h.canvas.laneLayout().rowOf("lyrics")->height, kMinLaneHeight)
        << "the rows follow at once";
    // The strip is fetched again for the second drag. From the floor, 500 px down goes well past
    // the cap of 300.
    h.dragBy(h.row("lyrics").heightStrip(), 500, 10);
    EXPECT_DOUBLE_EQ(height(), 300);
    EXPECT_EQ(h.count("onLaneHeightEnd"), 2);
    // The end calls are counted exactly, as each drag must finish once. For the calls during the
    // drag a lower bound is enough, since their number depends on how the drag is divided.
    EXPECT_GE(h.count("onLaneHeight"), 2);
}

TEST(LaneHeaderRows, RecordButtonsAreOffWhileAnotherSublaneRecords) {
    RowsHarness h(sublaneSong());
    h.page.recordingLaneId = "audio-2";
    // Setting the field on the page does not reach the canvas by itself; the rebuild hands the new
    // state over.
    h.page.rebuild();
    auto* other = static_cast<DsButton*>(h.row("audio-1").recordButton());
    auto* recording = static_cast<DsButton*>(h.row("audio-2").recordButton());
    // The casts above are unchecked but keep a null pointer null, so a missing button is caught
    // here.
    ASSERT_TRUE(other && recording);
    EXPECT_FALSE(other->isButtonEnabled());
    EXPECT_TRUE(recording->isButtonEnabled());
    EXPECT_EQ(recording->options().kind, DsButtonKind::danger);
    EXPECT_EQ(recording->toolTipControl()->text(), QStringLiteral("Finish recording into Audio Cues 2"));
    sendButton(*other, QEvent::MouseButtonPress);
    sendButton(*other, QEvent::MouseButtonRelease);
    // The list is compared as a whole, which also proves that the disabled button did not call
    // onToggleRecord.
    EXPECT_EQ(h.page.calls, std::vector<std::string>{"onSelectLane"}) << "the press still selects the lane";
    // Fetched anew and not taken from `recording`, because a lane was selected in between.
    auto* button = static_cast<DsButton*>(h.row("audio-2").recordButton());
    sendButton(*button, QEvent::MouseButtonPress);
    sendButton(*button, QEvent::MouseButtonRelease);
    EXPECT_EQ(h.count("onToggleRecord"), 1);
}

TEST(LaneHeaderRows, TheKnobTurnsTheLaneVolumeAndEndsOnce) {
    RowsHarness h(sublaneSong());
    // Dragging down lowers the volume. The 60 px are sent as three moves of 20, which gives three
    // volume calls and a single end call after the release.
    h.dragBy(h.row("backing-1").knob(), 60, 3);
    // Starts outside the range of volumes, so a song without this lane cannot pass by accident.
    double volume = -1;
    for (const TimelineLane& lane : h.page.song.lanes) {
        if (lane.id == "backing-1") {
            volume = lane.volume;
        }
    }
    EXPECT_NEAR(volume, 0.5, 1e-9);
    EXPECT_EQ(h.count("onLaneVolume"), 3);
    EXPECT_EQ(h.count("onVolumeEnd"), 1);
    // Turning the knob selects its lane too, as pressing the buttons does.
    EXPECT_EQ(h.page.selectedLaneId, "backing-1");
}

TEST(LaneHeaderRows, ButtonsCallThePageAfterSelectingTheLane) {
    RowsHarness h(sublaneSong());
    struct Case {
        std::string lane;
        std::string call;
    };
    // The same add button calls a different function in each lane. Audio and backing add sublanes
    // here because this song already has some.
    const Case cases[] = {{"events", "onAddEvent"},
                          {"lyrics", "onAddLyric"},
                          {"chords", "onAddChord"},
                          {"audio", "onAddAudioSublane"},
                          {"backing", "onAddBackingSublane"}};
    for (const Case& c : cases) {
        // Clearing the record before each press lets the comparison cover exact order: the lane is
        // selected first, then its action runs. The page thus knows the lane when the action
        // arrives.
        h.page.calls.clear();
        auto* add = static_cast<DsButton*>(h.row(c.lane).addButton());
        ASSERT_TRUE(add) << c.lane;
        sendButton(*add, QEvent::MouseButtonPress);
        sendButton(*add, QEvent::MouseButtonRelease);
        EXPECT_EQ(h.page.calls, (std::vector<std::string>{"onSelectLane", c.call})) << c.lane;
    }
    h.page.calls.clear();
    auto* import = static_cast<DsButton*>(h.row("backing").importButton());
    sendButton(*import, QEvent::MouseButtonPress);
    sendButton(*import, QEvent::MouseButtonRelease);
    EXPECT_EQ(h.count("onImportAudio"), 1);
    EXPECT_FALSE(h.row("events").foldButton()) << "events, chords and lyrics do not fold";

    h.page.calls.clear();
    // From here on the audio group is collapsed in this harness, and the checks after it depend on
    // that.
    h.click(h.row("audio").foldButton(), {10, 10});
    EXPECT_EQ(h.page.calls, (std::vector<std::string>{"onSelectLane", "onToggleCollapse"}));
    // Asks the canvas directly, where a row that is not there gives null; the harness's own lookup
    // would throw.
    EXPECT_FALSE(h.canvas.laneHeaders()->row("audio-1")) << "the collapsed group hides its sublanes";
    EXPECT_FALSE(h.row("audio").heightStrip()) << "a collapsed row has no height strip";

    h.page.calls.clear();
    h.doubleClick(h.row("lyrics").nameLabel(), {10, 10});
    EXPECT_EQ(h.count("onRenameLane"), 1);
}

// The lanes with the lyrics lane at a stored height.
LaneList lyricsAt(const LaneList& lanes, double height) {
    // Builds a new list in which the other lanes are passed on unchanged, so a test can keep the
    // old list for comparison.
    return lanes.map(
        [height](const TimelineLane& l) { return l.id == "lyrics" ? l.copyWith({.height = height}) : l; });
}

TEST(LaneHeaderRows, RowsStayLevelWithTheirLanesWhenARebuildClampsTheScroll) {
    // Replaces just the lanes of the song and rebuilds, as the canvas does not notice a change to
    // the page before that.
    const auto setLanes = [](RowsHarness& h, LaneList lanes) {
        h.page.song = h.page.song.copyWith({.lanes = std::move(lanes)});
        h.page.rebuild();
    };
    struct Case {
        const char* change;
        std::function<void(RowsHarness&)> apply;
    };
    // Each change lowers the greatest offset, either by making the lanes shorter in total or by
    // making the window taller. The shorter lyrics lane goes from 150 to 60 and so takes away 90
    // px; the larger window gains 340 px in height.
    const Case cases[] = {
        {"folding a group",
         [](RowsHarness& h) {
             h.click(h.row("audio").foldButton(), {10, 10});
         }},
        {"deleting a sublane",
         [&](RowsHarness& h) {
             std::vector<TimelineLane> lanes = h.page.song.lanes.toVector();
             std::erase_if(lanes, [](const TimelineLane& l) { return l.id == "backing-1"; });
             setLanes(h, LaneList(lanes));
         }},
        {"a shorter lane", [&](RowsHarness& h) { setLanes(h, lyricsAt(h.page.song.lanes, 60)); }},
        {"a larger window", [](RowsHarness& h) { h.canvas.resize(1400, 700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Song song = sublaneSong();
        // The tall lyrics lane and the window of only 360 px make sure that there is something to
        // scroll, and give the case that shortens the lane room to do so.
        song.lanes = lyricsAt(song.lanes, 150);
        RowsHarness h(song, {1400, 360});
        // Scrolled to the bottom of the lanes.
        QWheelEvent wheel({100, 100}, h.canvas.laneHeaders()->mapToGlobal(QPointF(100, 100)), {}, {0, -2400},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The wheel turn is far larger than the lanes are high, so it ends at the bottom whatever
        // the exact step. sendEvent returns after the event has been handled, so the offset can be
        // read at once.
        QApplication::sendEvent(h.canvas.laneHeaders(), &wheel);
        const double before = h.canvas.verticalOffset();
        // Without these two conditions the test would prove nothing: from an offset of 0, or one
        // short of the maximum, a smaller maximum need not clamp anything.
        ASSERT_GT(before, 0);
        ASSERT_DOUBLE_EQ(before, h.canvas.maxVerticalOffset());
        c.apply(h);
        // Lets the canvas finish its work before positions are read.
        h.settle();
        EXPECT_LT(h.canvas.verticalOffset(), before) << "the rebuild clamped the offset";
        // Each header row stands beside its own lane's row of blocks.
        for (const LaneRow& r : h.canvas.laneLayout().rows()) {
            SCOPED_TRACE(r.lane.id);
            // The difference is rounded once, and not its two parts. With a top of 100.4 and an
            // offset of 20.6 that gives 79.8, so 80, while rounding each first would give 100 - 21
            // = 79 and put the row one pixel off its lane.
            EXPECT_EQ(h.row(r.lane.id).mapTo(&h.canvas, QPoint(0, 0)).y(),
                      h.canvas.lanesBox()->y() + std::lround(r.top - h.canvas.verticalOffset()));
        }
    }
}

TEST(LaneHeaderRows, EveryTooltipOfTheCanvasWaitsSevenHundredMilliseconds) {
    RowsHarness h(sublaneSong());
    // With one sublane recording, both record tooltips occur at once: "Finish recording" on it and
    // "Record" on the other.
    h.page.recordingLaneId = "audio-1";
    h.page.rebuild();
    QStringList texts;
    // The search covers all descendants of the canvas, so a control added later with another delay
    // fails here as well.
    for (const DsToolTip* tip : h.canvas.findChildren<DsToolTip*>()) {
        EXPECT_EQ(tip->delayMs(), 700) << qPrintable(tip->text());
        texts << tip->text();
    }
    // One of each kind of control: the header band's buttons, the record, import and add buttons, the knob
    // and the fold button.
    for (const char* text :
         {"Divide the part at the playhead", "Add marker", "Finish recording into Audio Cues 1",
          "Record into Audio Cues 2", "Import audio onto a new lane", "Add an event",
          "Backing Tracks 1 volume: 100%", "Collapse Audio Cues"}) {
        // The loop above would also pass with no tooltips at all, so this confirms that the known
        // kinds of control were really among them.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    }
    // Elsewhere the design system's own delay holds.
    EXPECT_EQ(DsButton(QStringLiteral("SAVE"), [] {}, {.tooltip = QStringLiteral("Save")})
                  .toolTipControl()
                  ->delayMs(),
              400);
}

TEST(LaneHeaderRows, TheGripAndTheNameExplainThemselvesAfterAWhile) {
    RowsHarness h(sublaneSong());
    // The tooltip is found as a child object of the widget it explains, so it must be parented to
    // the grip or the label itself.
    const auto* grip = h.row("lyrics").grip()->findChild<DsToolTip*>();
    const auto* name = h.row("lyrics").nameLabel()->findChild<DsToolTip*>();
    ASSERT_TRUE(grip && name);
    EXPECT_EQ(grip->text(), QStringLiteral("Drag to reorder"));
    EXPECT_EQ(name->text(), QStringLiteral("Double-click to rename"));
    EXPECT_EQ(grip->delayMs(), 700);
    EXPECT_EQ(name->delayMs(), 700);
    EXPECT_EQ(h.row("audio-1").knob()->width(), 34);
    // At 599 px the canvas counts as narrow, and the knob of the same lane shrinks from 34 to 26.
    RowsHarness narrow(sublaneSong(), {599, 500});
    EXPECT_EQ(narrow.row("audio-1").knob()->width(), 26);
}

} // namespace
} // namespace vensara
