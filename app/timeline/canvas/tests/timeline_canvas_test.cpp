// The canvas on the offscreen platform against the fake page: zoom by wheel and by the page, following the
// playhead, panning, the scroll bar, and the screenshots written to the build tree.
#include "support/canvas_harness.h"
#include "widget_helpers.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace vensara {
namespace {

Cue cue(CueData data) {
    return Cue(std::move(data));
}

// A song of one minute with a block in every lane family.
Song defaultSong() {
    Song song;
    song.chosenDuration = 60000;
    // The three sections cover the minute without a gap: 0 to 12 s, 12 to 36 s and 36 to 60 s. A
    // playhead at 20 s therefore stands in the verse, which the header button test relies on when
    // it cuts there.
    song.cues = CueList{
        cue({.id = "s1", .name = "Intro", .timeMs = 0, .kind = EventKind::section, .durationMs = 12000}),
        cue({.id = "s2", .name = "Verse", .timeMs = 12000, .kind = EventKind::section, .durationMs = 24000}),
        cue({.id = "s3", .name = "Chorus", .timeMs = 36000, .kind = EventKind::section, .durationMs = 24000}),
        cue({.id = "c1", .name = "Am", .timeMs = 12000, .kind = EventKind::chord, .durationMs = 6000}),
        cue({.id = "c2", .name = "F", .timeMs = 18000, .kind = EventKind::chord, .durationMs = 6000}),
        cue({.id = "l1",
             .name = "Here we go again",
             .timeMs = 13000,
             .kind = EventKind::lyric,
             .durationMs = 9000}),
        cue({.id = "a1",
             .name = "Count",
             .timeMs = 3000,
             .kind = EventKind::audio,
             .audioDurationMs = 4000,
             .laneId = "audio-1"}),
        cue({.id = "b1",
             .name = "Strings",
             .timeMs = 6000,
             .kind = EventKind::backing,
             .audioId = "strings",
             .audioDurationMs = 40000,
             .laneId = "backing-1"}),
    };
    return song;
}

// Gives two floats for each pair, first the low and then the high value, so 4000 pairs make 8000
// floats. The absolute sine makes two humps per cycle, and the factor grows from 0.3 at the start
// towards 1 at the end, so a block drawn reversed or cut at the wrong place looks different.
// Halfway along, the factor is 0.3 + 0.7 * 0.5 = 0.65. The high side is scaled by 0.9, which makes
// the two halves unequal. The count must be above zero for a wave to come out.
std::shared_ptr<const std::vector<float>> sinePeaks(int pairs, double cycles) {
    std::vector<float> peaks;
    for (int i = 0; i < pairs; ++i) {
        const double t = static_cast<double>(i) / pairs;
        const double level = std::abs(std::sin(t * cycles * 6.283185307)) * (0.3 + 0.7 * t);
        peaks.push_back(static_cast<float>(-level));
        peaks.push_back(static_cast<float>(level * 0.9));
    }
    return std::make_shared<const std::vector<float>>(std::move(peaks));
}

// Extends the shared harness with wheel events and with mouse events whose buttons the test names
// itself. The inherited constructor has attached, shown and settled the canvas by the time a test
// body starts, so later changes need their own rebuild or settle.
struct Harness : CanvasHarness {
    using CanvasHarness::CanvasHarness;

    // Moves the playhead as the page does and lets the canvas catch up.
    void playheadAt(Ms position) {
        // Writes the position straight into the song and not through onSeek, so nothing is added
        // to the page's calls.
        page.song = page.song.copyWith({.position = position});
        page.rebuild();
        settle();
    }

    // Carries an angle but no pixel delta and no scroll phase, as a plain notched wheel does. The
    // scroll test builds its own events because it needs phases.
    void wheel(QWidget* box, QPointF at, QPoint angleDelta) {
        QWheelEvent event(at, box->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
    }

    // The button that changed and the buttons held are given separately, because send() in the
    // base reports only the left button as held during a move. This does not touch the base's
    // record of a held button, so one gesture should not mix the two.
    void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }

    // The time under a viewport x of the lane content.
    Ms timeUnder(double viewportX) const { return canvas.timeAt(viewportX + canvas.horizontalOffset()); }

    // Hides the base's save, which ignores the result of writing; here a failed write fails the
    // test. The assertion leaves only this method, so the test goes on after it.
    void save(const char* name) {
        settle();
        ASSERT_TRUE(grabImage(canvas).save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + QLatin1String(name)));
    }
};

// Playing at 800 %, following the playhead, which stands at the position.
void followAt(Harness& h, Ms position) {
    h.canvas.setZoomPercent(800);
    // Both flags are plain page fields until playheadAt() rebuilds, so the canvas receives them
    // together with the position.
    h.page.playing = true;
    h.page.followPlayhead = true;
    h.playheadAt(position);
}

// Each case starts at 400 %, well away from the 3200 % limit, so that a turn in either direction
// has room to show. A new harness per case keeps the reports of one case out of the next.
TEST(TimelineCanvasZoom, WheelZoomsAboutThePointerAndReportsWholePercents) {
    struct Case {
        const char* what;
        bool inverted;
        int angle; // the toolkit's wheel: positive is a turn away from the user (scrolling up)
        bool zoomsIn;
    };
    const Case cases[] = {
        {"scrolling down zooms out", false, -120, false},
        {"scrolling up zooms in", false, 120, true},
        {"the inverted wheel flips it", true, -120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(defaultSong());
        h.page.invertZoomWheel = c.inverted;
        h.page.rebuild();
        h.canvas.setZoomPercent(400);
        h.settle();
        // Setting the zoom reports it, while building and showing the canvas does not. The wheel's
        // report must therefore be the second entry, at index 1.
        ASSERT_EQ(h.page.zoomReports, std::vector<int>{400});
        // Has to be read before the wheel event, as this is the time that must stay under x 300.
        const Ms before = h.timeUnder(300);
        h.wheel(h.canvas.lanesBox(), {300, 100}, {0, c.angle});
        h.settle();
        EXPECT_EQ(h.canvas.zoom() > 4, c.zoomsIn);
        ASSERT_EQ(h.page.zoomReports.size(), 2u);
        EXPECT_EQ(h.page.zoomReports[1], static_cast<int>(std::round(h.canvas.zoom() * 100)));
        // The tolerance is the time that one pixel covers, the song's 60000 ms divided by the
        // content width, since the offset may be off by a fraction of a pixel.
        EXPECT_NEAR(static_cast<double>(h.timeUnder(300)), static_cast<double>(before),
                    60000 / h.canvas.contentWidth());
    }
}

// No events are processed between the two turns, so the second must build on the zoom and offset
// that the first asked for and not on what was last laid out. One goes to the lanes and one to the
// header, at the same x, because both have to zoom about the same time.
TEST(TimelineCanvasZoom, TwoWheelEventsBeforeAFrameKeepTheTimeUnderThePointer) {
    Harness h(defaultSong());
    const Ms before = h.timeUnder(700);
    h.wheel(h.canvas.lanesBox(), {700, 50}, {0, 600});
    h.wheel(h.canvas.headerBox(), {700, 50}, {0, 600});
    h.settle();
    // The factors multiply, so the exponents add: each turn of 600 gives 600 * 0.002 = 1.2, and
    // the two together give e to the 2.4, about 11.02 times.
    EXPECT_NEAR(h.canvas.zoom(), std::exp(2 * 600 * 0.002), 1e-9);
    EXPECT_EQ(h.page.zoomReports.size(), 2u);
    EXPECT_NEAR(static_cast<double>(h.timeUnder(700)), static_cast<double>(before),
                60000 / h.canvas.contentWidth());
    EXPECT_DOUBLE_EQ(h.canvas.headerOffset(), h.canvas.horizontalOffset()) << "the header follows";

    // At 3200 % a turn towards zooming in changes and reports nothing.
    h.canvas.setZoomPercent(5000);
    h.settle();
    // Counted after the request for 5000 % has settled, so a report of that change is not taken
    // for one of the wheel.
    const auto reports = h.page.zoomReports.size();
    h.wheel(h.canvas.lanesBox(), {700, 50}, {0, 120});
    h.settle();
    EXPECT_DOUBLE_EQ(h.canvas.zoom(), 32);
    EXPECT_EQ(h.page.zoomReports.size(), reports);
}

TEST(TimelineCanvasFollow, FollowingKeepsThePlayheadInViewAndStopsAtBothEnds) {
    Harness h(defaultSong());
    h.canvas.setZoomPercent(800);
    h.settle();
    h.page.playing = true;
    h.page.followPlayhead = true;
    // Read after the zoom has settled, since the loop below measures each position against this
    // width.
    const double viewport = h.canvas.geometry().viewportWidth;
    for (Ms t = 0; t <= 60000; t += 2500) {
        h.playheadAt(t);
        const double x = h.canvas.xOf(t) - h.canvas.horizontalOffset();
        ASSERT_GE(x, 0) << t;
        ASSERT_LE(x, viewport) << t;
        // The view is centred on the playhead unless that would pass an end. With a viewport of
        // 1060 px, a playhead at x 300 would need the offset 300 - 530 = -230, which is clamped to
        // 0. Near the end the largest offset takes over in the same way, and the playhead then
        // moves away from the middle.
        const double expected =
            std::clamp(h.canvas.xOf(t) - viewport / 2, 0.0, h.canvas.maxHorizontalOffset());
        EXPECT_NEAR(h.canvas.horizontalOffset(), expected, 0.5) << t;
    }
    // The loop ends with the playhead at 60 s, where the offset must be exactly the largest and
    // not just near it.
    EXPECT_DOUBLE_EQ(h.canvas.horizontalOffset(), h.canvas.maxHorizontalOffset());
}

TEST(TimelineCanvasFollow, DraggingTheScrollBarHoldsTheViewUntilReleased) {
    Harness h(defaultSong());
    followAt(h, 30000);
    const double centred = h.canvas.horizontalOffset();
    QWidget* bar = h.canvas.horizontalBar();
    ASSERT_TRUE(bar->isVisible());

    // The pointer goes 80 px to the left. How far the view moves for that depends on the bar's
    // scale, so the test only asks for a smaller offset and then keeps the value it finds.
    h.mouse(bar, QEvent::MouseButtonPress, {500, 6}, Qt::LeftButton, Qt::LeftButton);
    h.mouse(bar, QEvent::MouseMove, {420, 6}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(h.canvas.scrollbarDragging());
    const double dragged = h.canvas.horizontalOffset();
    EXPECT_LT(dragged, centred);
    // The playhead moves on by a second while the button is still down; a canvas that kept
    // following would change the offset here.
    h.playheadAt(31000);
    EXPECT_DOUBLE_EQ(h.canvas.horizontalOffset(), dragged) << "playback does not pull the view back";

    h.mouse(bar, QEvent::MouseButtonRelease, {420, 6}, Qt::LeftButton, Qt::NoButton);
    h.settle();
    EXPECT_FALSE(h.canvas.scrollbarDragging());
    // The view returns to the playhead where it is now, at 31 s, and not to the 30 s at which the
    // drag began.
    EXPECT_NEAR(h.canvas.horizontalOffset(), h.canvas.xOf(31000) - h.canvas.geometry().viewportWidth / 2,
                0.5);
}

TEST(TimelineCanvasFollow, AUserScrollHoldsTheViewUntilItEnds) {
    Harness h(defaultSong());
    followAt(h, 30000);
    const double centred = h.canvas.horizontalOffset();
    QWidget* lanes = h.canvas.lanesBox();
    // Gives the same value as pixel and angle delta, together with a phase, as a touchpad does.
    // The phase is what tells the canvas when a scroll begins and ends, which a plain wheel turn
    // cannot.
    const auto scroll = [&](Qt::ScrollPhase phase, QPoint pixels) {
        QWheelEvent event(QPointF(300, 50), lanes->mapToGlobal(QPointF(300, 50)), pixels, pixels,
                          Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(lanes, &event);
    };
    // The begin and end events carry no distance, so the whole movement of 400 px comes from the
    // update between them.
    scroll(Qt::ScrollBegin, {});
    scroll(Qt::ScrollUpdate, {400, 0});
    EXPECT_DOUBLE_EQ(h.canvas.horizontalOffset(), centred - 400) << "a horizontal scroll moves the lanes";
    EXPECT_DOUBLE_EQ(h.canvas.zoom(), 8) << "and does not zoom";
    h.playheadAt(30500);
    EXPECT_DOUBLE_EQ(h.canvas.horizontalOffset(), centred - 400) << "playback leaves the view to the user";
    scroll(Qt::ScrollEnd, {});
    h.settle();
    // Following resumes from the latest position, 30.5 s, once the scroll has ended.
    EXPECT_NEAR(h.canvas.horizontalOffset(), h.canvas.xOf(30500) - h.canvas.geometry().viewportWidth / 2,
                0.5);
}

// A widget outside the canvas that counts the key events it receives. Keys are sent to it and not
// to the canvas, so the canvas can learn of Shift only by watching events beyond its own widgets,
// and the count shows whether that watching swallowed one.
class KeyProbe : public QWidget {
public:
    int keys = 0;

    void send(QEvent::Type type, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, Qt::Key_Shift, modifiers);
        QApplication::sendEvent(this, &event);
    }

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

TEST(TimelineCanvasPan, ShiftAndTheMiddleButtonPanWithoutTakingKeys) {
    Harness h(defaultSong());
    h.canvas.setZoomPercent(400);
    h.settle();
    KeyProbe probe;
    probe.send(QEvent::KeyPress, Qt::ShiftModifier);
    EXPECT_EQ(probe.keys, 1) << "the Shift watcher never consumes a key";
    EXPECT_TRUE(h.canvas.shiftHeld());
    QWidget* lanes = h.canvas.lanesBox();
    EXPECT_EQ(lanes->cursor().shape(), Qt::OpenHandCursor);

    const double start = h.canvas.horizontalOffset();
    h.mouse(lanes, QEvent::MouseButtonPress, {600, 100}, Qt::MiddleButton, Qt::MiddleButton,
            Qt::ShiftModifier);
    EXPECT_TRUE(h.canvas.panning());
    EXPECT_EQ(lanes->cursor().shape(), Qt::ClosedHandCursor);
    // The content follows the pointer: a move from x 600 to 450 is 150 px to the left, so the
    // offset grows by 150. The vertical part of the move is not checked.
    h.mouse(lanes, QEvent::MouseMove, {450, 120}, Qt::NoButton, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(h.canvas.horizontalOffset(), start + 150);
    EXPECT_DOUBLE_EQ(h.canvas.headerOffset(), start + 150);
    // A move far beyond the widget must stop at the largest offset and not run past it.
    h.mouse(lanes, QEvent::MouseMove, {-1e6, 120}, Qt::NoButton, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(h.canvas.horizontalOffset(), h.canvas.maxHorizontalOffset()) << "clamped";
    h.mouse(lanes, QEvent::MouseButtonRelease, {450, 120}, Qt::MiddleButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_FALSE(h.canvas.panning());

    probe.send(QEvent::KeyRelease, Qt::NoModifier);
    EXPECT_EQ(probe.keys, 2);
    EXPECT_FALSE(h.canvas.shiftHeld());
    // Only the open hand must be gone; which cursor replaces it is left open.
    EXPECT_NE(lanes->cursor().shape(), Qt::OpenHandCursor);

    // Without Shift, or with another button held too, the middle button does not pan.
    h.mouse(lanes, QEvent::MouseButtonPress, {600, 100}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_FALSE(h.canvas.panning());
    h.mouse(lanes, QEvent::MouseButtonRelease, {600, 100}, Qt::MiddleButton, Qt::NoButton);
    // Shift is pressed again so that the left button, and not a missing Shift, is what prevents
    // the pan.
    probe.send(QEvent::KeyPress, Qt::ShiftModifier);
    h.mouse(lanes, QEvent::MouseButtonPress, {600, 100}, Qt::MiddleButton, Qt::MiddleButton | Qt::LeftButton,
            Qt::ShiftModifier);
    EXPECT_FALSE(h.canvas.panning());
    probe.send(QEvent::KeyRelease, Qt::NoModifier);
}

TEST(TimelineCanvasLayout, TheHeaderButtonsCallThePage) {
    Harness h(defaultSong());
    // 20 s lies inside the verse, so the cut has a section to work on. The same position is where
    // the marker will be added.
    h.page.song = h.page.song.copyWith({.position = 20000});
    h.page.rebuild();
    auto* split = h.canvas.findChild<QWidget*>(QStringLiteral("split-section"));
    auto* marker = h.canvas.findChild<QWidget*>(QStringLiteral("add-marker"));
    ASSERT_TRUE(split && marker);
    sendButton(*split, QEvent::MouseButtonPress);
    sendButton(*split, QEvent::MouseButtonRelease);
    sendButton(*marker, QEvent::MouseButtonPress);
    sendButton(*marker, QEvent::MouseButtonRelease);
    // Compares the whole list, so a callback called twice, or an extra one such as a lane
    // selection, fails the test too.
    EXPECT_EQ(h.page.calls, (std::vector<std::string>{"onCutSection", "onAddMarker"}));
    // The cut is clicked first and so draws "new-1", and the marker gets "new-2". Clicking them in
    // the other order would change the id to look for.
    EXPECT_TRUE(h.canvas.scene().find("clip-new-1")) << "the verse was cut at the playhead";
}

// Whether one of the pixels in a row around x has that colour.
bool colourNear(const QImage& image, int x, int y, QRgb colour) {
    // A line at a fractional position, such as 353.3, may be painted on either neighbouring pixel
    // column, so one pixel to each side is accepted. The colour itself must match exactly.
    for (int dx = -1; dx <= 1; ++dx) {
        if (pixelAt(image, QPointF(x + dx, y)).rgb() == colour) {
            return true;
        }
    }
    return false;
}

TEST(TimelineCanvasPaint, GridDashesRulerTicksAndThePlayheadStandWhereTheirTimesAre) {
    Song song;
    // With no cues there are no blocks to cover the sampled points. The fixed length of 60 s is
    // what makes the x values below hold.
    song.chosenDuration = 60000;
    Harness h(song);
    h.playheadAt(15000);
    const QImage image = grabImage(h.canvas);
    // The lane content starts at x 340, which leaves 1400 - 340 = 1060 px for the minute. A time's
    // x in the image is 340 plus its share of 1060.
    const int column = 340;
    const int lanesTop = 108;
    // 1060 px for a minute: a grid line every second (17.7 px), one at 30 s on x 530.
    EXPECT_TRUE(colourNear(image, column + 530, lanesTop + 8 * 40 + 1, canvas_colours::kDashedLine))
        << "a dash";
    EXPECT_FALSE(colourNear(image, column + 530, lanesTop + 8 * 40 + 5, canvas_colours::kDashedLine))
        << "a gap";
    // Ruler ticks every 10 s (176.7 px) from y 26 down; none above.
    EXPECT_TRUE(colourNear(image, column + 353, 60, canvas_colours::kRulerTick) ||
                colourNear(image, column + 353, 100, canvas_colours::kRulerTick));
    // The tick sampled is the one at 20 s: 1060 * 20 / 60 is about 353.
    EXPECT_FALSE(colourNear(image, column + 353, 24, canvas_colours::kRulerTick));
    // The playhead at 15 s: its handle in the header band and its line through the lanes.
    const int playhead = column + 265;
    // 15 s is a quarter of the minute, so 1060 / 4 = 265, which is x 605 in the image.
    EXPECT_EQ(pixelAt(image, QPointF(playhead, 17)).rgb(), canvas_colours::kPlayhead) << "the handle";
    EXPECT_EQ(pixelAt(image, QPointF(playhead - 5, 10)).rgb(), canvas_colours::kBackground)
        << "above the handle";
    const QColor line = pixelAt(image, QPointF(playhead, 600));
    // The line is checked by range and not by exact colour, which leaves room for blending with
    // what lies beneath it.
    EXPECT_GT(line.red(), 180);
    EXPECT_LT(line.blue(), 110);
}

TEST(TimelineCanvasScreens, DefaultSong) {
    Harness h(defaultSong());
    h.page.song = h.page.song.copyWith({.position = 15000});
    h.page.selectedCueId = "l1";
    // The key is the cue's audioId and not its own id. The block "a1" has no audioId, so it is not
    // given any peaks here.
    h.page.waveforms["strings"] = sinePeaks(4000, 60);
    h.page.rebuild();
    EXPECT_FALSE(h.canvas.geometry().narrow);
    EXPECT_FALSE(h.canvas.horizontalBar()->isVisible()) << "nothing to scroll at 100 %";
    h.save("canvas_default_song.png");
}

TEST(TimelineCanvasScreens, BeatGridAtEightHundredPercent) {
    Song song = defaultSong();
    // Tempo and metronome are set before the harness is built, so the canvas has them from its
    // first arguments. 140 beats a minute are 1060 / 140, or about 7.6 px apart at 100 %, and
    // about 61 px at 800 %.
    song.bpm = 140;
    song.metronome = true;
    Harness h(song);
    h.canvas.setZoomPercent(800);
    h.settle();
    EXPECT_TRUE(h.canvas.horizontalBar()->isVisible());
    h.save("canvas_beat_grid_800.png");
}

TEST(TimelineCanvasScreens, NarrowCanvas) {
    Harness h(defaultSong(), {599, 360});
    EXPECT_TRUE(h.canvas.geometry().narrow);
    EXPECT_EQ(h.canvas.lanesBox()->x(), 232);
    ASSERT_TRUE(h.canvas.verticalBar()->isVisible()) << "the lanes overflow the 252 px left for them";
    // The header band takes 108 of the 360 px, which leaves 252. The lanes can scroll by their own
    // height plus 12 px, less those 252.
    EXPECT_DOUBLE_EQ(h.canvas.maxVerticalOffset(), h.canvas.laneLayout().totalHeight() + 12 - 252);
    // The wheel over the lane header column scrolls the lanes; over the lane content it zooms.
    QWidget* headers = h.canvas.findChild<QWidget*>(QStringLiteral("laneHeaders"));
    ASSERT_TRUE(headers);
    h.wheel(headers, {100, 100}, {0, -120});
    // A single notch is enough to reach the end, so the overflow is no larger than one wheel step.
    // With more or taller lanes this would need further events.
    EXPECT_DOUBLE_EQ(h.canvas.verticalOffset(), h.canvas.maxVerticalOffset());
    EXPECT_DOUBLE_EQ(h.canvas.zoom(), 1);
    h.save("canvas_narrow_599.png");
}

TEST(TimelineCanvasScreens, CollapsedAudioGroup) {
    Song song = defaultSong();
    // The default lanes have no "audio-2", so the lanes are taken from the song that does.
    std::vector<TimelineLane> lanes = sublaneSong().lanes.toVector();
    for (auto& lane : lanes) {
        // Assigns the flag on every lane, so the group "audio" is collapsed and all the others are
        // open, whatever they were before.
        lane.collapsed = lane.id == "audio";
    }
    song.lanes = LaneList(lanes);
    song.cues = song.cues.pushBack(cue({.id = "a2",
                                        .name = "Hit",
                                        .timeMs = 20000,
                                        .kind = EventKind::audio,
                                        .audioDurationMs = 8000,
                                        .laneId = "audio-2"}));
    Harness h(song);
    // The sublanes lose their rows when the group is collapsed, yet their blocks must stay in the
    // scene, marked as compact.
    EXPECT_FALSE(h.canvas.laneLayout().rowOf("audio-1"));
    EXPECT_FALSE(h.canvas.laneLayout().rowOf("audio-2"));
    ASSERT_TRUE(h.canvas.scene().find("clip-a2"));
    EXPECT_TRUE(h.canvas.scene().find("clip-a2")->compact);
    h.save("canvas_collapsed_audio.png");
}

TEST(TimelineCanvasScreens, WaveformBlocks) {
    Song song = defaultSong();
    song.cues = CueList{
        cue({.id = "w1",
             .name = "Full take",
             .timeMs = 2000,
             .kind = EventKind::audio,
             .audioId = "take",
             .audioDurationMs = 20000,
             .laneId = "audio-1"}),
        cue({.id = "w2",
             .name = "Trimmed take",
             .timeMs = 30000,
             .kind = EventKind::audio,
             .audioId = "take",
             .audioDurationMs = 20000,
             .durationMs = 10000,
             .offsetMs = 5000,
             .laneId = "audio-1"}),
        cue({.id = "w3",
             .name = "Backing",
             .timeMs = 0,
             .kind = EventKind::backing,
             .audioId = "bed",
             .audioDurationMs = 58000,
             .laneId = "backing-1"}),
    };
    std::vector<TimelineLane> lanes = song.lanes.toVector();
    for (auto& lane : lanes) {
        if (lane.id == "audio-1" || lane.id == "backing-1") {
            // Taller rows for the two lanes with blocks give the waveforms more room in the
            // screenshot.
            lane.height = 110;
        }
    }
    song.lanes = LaneList(lanes);
    Harness h(song);
    // "w1" and "w2" share this one set of peaks; the trimmed block has to show a part of it and
    // not the whole squeezed into its width.
    h.page.waveforms["take"] = sinePeaks(2000, 14);
    h.page.waveforms["bed"] = sinePeaks(6000, 90);
    h.page.rebuild();
    const SceneItem* trimmed = h.canvas.scene().find("clip-w2");
    ASSERT_TRUE(trimmed && h.canvas.scene().peaksOf(*trimmed));
    // The block skips the first 5000 ms of a 20000 ms recording and plays 10000 ms, so it starts
    // at 5000 / 20000 = 0.25 and ends at 15000 / 20000 = 0.75.
    EXPECT_DOUBLE_EQ(trimmed->startFraction(), 0.25);
    EXPECT_DOUBLE_EQ(trimmed->endFraction(), 0.75);
    h.save("canvas_waveforms.png");
}

TEST(TimelineCanvasScreens, EmptySongHint) {
    // Unlike the other songs here, this one has neither cues nor a chosen length, so the canvas
    // must also cope with whatever length the model gives an empty song.
    Song song;
    Harness h(song);
    EXPECT_TRUE(h.canvas.scene().find("empty-hint"));
    h.save("canvas_empty_song.png");
}

} // namespace
} // namespace vensara
