// The page screen on the offscreen platform over a stand-in page: what its controls show and ask, the
// breakpoints on either side, the console's colours, the full-screen state read from the window, and the
// screenshots of the wide and narrow page, the busy overlay and the live overlay.
#include "screen_fixture.h"

#include "design_system.h"
#include "ds_form_fields.h"
#include "level_meters.h"
#include "live_overlay.h"
#include "night_drive.h"
#include "page_busy_overlay.h"
#include "page_canvas_args.h"
#include "page_console_panel.h"
#include "page_status_line.h"
#include "page_top_bar.h"
#include "page_transport_bar.h"
#include "page_zoom_section.h"
#include "timeline_canvas.h"
#include "volume_knob.h"
#include "widget_helpers.h"
#include "windows_window.h"

#include <QComboBox>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vensara {
namespace {

// Holds a page with a song and the screen built over it. The screen is declared after the page, so
// it is destroyed first and the page outlives it. Tests change the page's fields and then call its
// rebuild; until then the controls show the old values.
struct Screen {
    ScreenPage page;
    std::unique_ptr<PageScreen> screen;

    // The playhead starts at 20 s in every test, and the expected jump targets are worked out from
    // that. The size is set before the screen is shown, so the first layout already runs at the
    // width under test.
    explicit Screen(QSize size, TimelineCanvasArgs callbacks = {}) {
        page.fields.cues = nightDrive();
        page.fields.lengthMs = kNightDriveMs;
        page.fields.positionMs = 20000;
        screen = page.makeScreen(std::move(callbacks));
        screen->resize(size);
        screen->show();
        settle();
    }

    PageTopBar& top() const { return *screen->topBar(); }
    PageTransportBar& bar() const { return *screen->transportBar(); }

    // One pass can leave new events queued by the handlers it ran, such as a layout or repaint
    // request. The second pass gives those their turn before a test reads geometry or focus.
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Clicks a control as the user does: press and release at its centre.
    void click(QWidget* control) {
        // The position is in the control's own coordinates, and the event is addressed to that
        // control, whatever lies over it on the screen.
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        settle();
    }

    QImage shot(QWidget& widget, const QString& name) {
        // The buttons' changes animate.
        QTest::qWait(kDsButtonAnimationMs + 60);
        settle();
        // Grabbed only after the wait and the settling, so the picture holds the buttons' final
        // look and not a frame of their animation.
        const QImage image = grabImage(widget);
        // A failed save marks the test as failed but does not stop it, so the caller still gets
        // the image for its pixel checks.
        EXPECT_TRUE(image.save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/page_screen_") + name +
                               QStringLiteral(".png")));
        return image;
    }
};

// A button without a tooltip control gives an empty string, so a missing tooltip shows up as a
// failed comparison and not as a null dereference.
QString tooltipOf(const DsButton* button) {
    return button->toolTipControl() != nullptr ? button->toolTipControl()->text() : QString();
}

// Two separate rules disable buttons here: a take that is starting or stopping holds back Back and
// Play, and a missing neighbour song holds back Previous or Next.
TEST(PageScreen, BackAndPlayWaitWhileATakeStartsOrStopsAndTheSongStepsNeedNeighbours) {
    Screen s({1400, 800});
    EXPECT_TRUE(s.top().backButton()->isButtonEnabled());
    EXPECT_TRUE(s.bar().playButton()->isButtonEnabled());

    s.page.fields.recordBusy = true;
    s.page.hasPrevious = false;
    s.page.rebuild();
    EXPECT_FALSE(s.top().backButton()->isButtonEnabled());
    EXPECT_FALSE(s.bar().playButton()->isButtonEnabled());
    EXPECT_FALSE(s.bar().previousButton()->isButtonEnabled());
    EXPECT_TRUE(s.bar().nextButton()->isButtonEnabled());
    // Stop stays: it is how a take is let go.
    EXPECT_TRUE(s.bar().stopButton()->isButtonEnabled());
    // The clicks go to buttons that are disabled, and the empty call list after them shows that
    // being disabled also stops the action, not just the look. The casts give the list one common
    // element type.
    for (QWidget* control :
         {static_cast<QWidget*>(s.top().backButton()), static_cast<QWidget*>(s.bar().playButton()),
          static_cast<QWidget*>(s.bar().previousButton())}) {
        s.click(control);
    }
    EXPECT_TRUE(s.page.calls.empty());

    // hasPrevious stays false from above and hasNext now joins it. The click on Next therefore
    // adds nothing, and only the two released buttons appear in the calls.
    s.page.fields.recordBusy = false;
    s.page.hasNext = false;
    s.page.rebuild();
    s.click(s.top().backButton());
    s.click(s.bar().playButton());
    s.click(s.bar().nextButton());
    EXPECT_EQ(s.page.calls, (std::vector<std::string>{"leave", "play"}));
}

// Undo and redo need labels first, because an empty label disables their buttons and the clicks
// would then ask for nothing.
TEST(PageScreen, EveryControlAsksThePageForItsAction) {
    Screen s({1400, 800});
    s.page.undoLabel = "the marker";
    s.page.redoLabel = "the tempo change";
    s.page.rebuild();
    // The order matters. Back 15 goes from 20000 to 5000, and Forward 5 then starts there and asks
    // for 10000, not 25000. Live mode comes last, since its overlay covers the whole screen once
    // it is on.
    const std::pair<QWidget*, std::string> cases[] = {
        {s.top().undoButton(), "undo"},
        {s.top().redoButton(), "redo"},
        {s.top().settingsButton(), "settings"},
        {s.top().consoleButton(), "console"},
        {s.screen->consolePanel()->clearButton(), "clear console"},
        {s.screen->consolePanel()->closeButton(), "close console"},
        {s.bar().metronomeButton(), "metronome"},
        // From the playhead at 20 s.
        {s.bar().back15Button(), "jump 5000"},
        {s.bar().forward5Button(), "jump 10000"},
        {s.bar().toEndButton(), "jump 96000"},
        {s.bar().toStartButton(), "jump 0"},
        {s.bar().playButton(), "play"},
        {s.bar().stopButton(), "stop"},
        {s.bar().previousButton(), "navigate -1"},
        {s.bar().nextButton(), "navigate 1"},
        {s.top().liveButton(), "live on"},
    };
    for (const auto& [control, call] : cases) {
        SCOPED_TRACE(call);
        // Cleared before each click, so the comparison below demands exactly one call from each
        // control, with nothing carried over from the one before.
        s.page.calls.clear();
        s.click(control);
        EXPECT_EQ(s.page.calls, std::vector<std::string>{call});
    }
}

// Reads the controls in two states of the same screen, first with everything off and then after
// one rebuild with everything on, so both wordings of each changing tooltip are covered.
TEST(PageScreen, TooltipsAndKindsFollowThePage) {
    Screen s({1400, 800});
    PageTopBar& top = s.top();
    PageTransportBar& bar = s.bar();
    EXPECT_EQ(tooltipOf(top.backButton()), "Back to songs");
    EXPECT_EQ(tooltipOf(top.liveButton()), "Live mode");
    EXPECT_EQ(top.liveButton()->options().kind, DsButtonKind::accent);
    // The live button stands out by its width as well as its accent colour; the settings button
    // serves as the ordinary width to compare with.
    EXPECT_GT(top.liveButton()->width(), top.settingsButton()->width());
    EXPECT_EQ(tooltipOf(top.settingsButton()), "Settings");
    EXPECT_EQ(tooltipOf(top.zoomSection()->zoomOutButton()), "Zoom out");
    EXPECT_EQ(tooltipOf(top.zoomSection()->zoomInButton()), "Zoom in");
    // These texts do not depend on the page's state, so one check before the state changes is
    // enough.
    const std::pair<DsButton*, const char*> fixed[] = {
        {bar.toStartButton(), "Go to start"},
        {bar.back15Button(), "Back 15 seconds"},
        {bar.forward5Button(), "Forward 5 seconds"},
        {bar.toEndButton(), "Go to end"},
        {bar.stopButton(), "Stop"},
        {bar.previousButton(), "Previous song"},
        {bar.nextButton(), "Next song"},
    };
    for (const auto& [button, text] : fixed) {
        EXPECT_EQ(tooltipOf(button), text);
    }

    // Nothing to take back or bring back, the console hidden, the click off, stopped.
    EXPECT_EQ(tooltipOf(top.undoButton()), "Nothing to undo");
    // An empty label means there is nothing to undo, and it decides both the tooltip and whether
    // the button can be pressed.
    EXPECT_FALSE(top.undoButton()->isButtonEnabled());
    EXPECT_EQ(tooltipOf(top.redoButton()), "Nothing to redo");
    EXPECT_FALSE(top.redoButton()->isButtonEnabled());
    EXPECT_EQ(tooltipOf(top.consoleButton()), "Show console");
    EXPECT_EQ(top.consoleButton()->options().kind, DsButtonKind::normal);
    EXPECT_FALSE(top.consoleButton()->options().latched);
    EXPECT_FALSE(s.screen->consolePanel()->isVisible());
    EXPECT_EQ(tooltipOf(bar.metronomeButton()), "Enable metronome");
    EXPECT_EQ(bar.metronomeButton()->options().kind, DsButtonKind::normal);
    EXPECT_EQ(tooltipOf(bar.playButton()), "Play");

    // The label is only the object of the sentence; the button puts Undo or Redo in front of it.
    // The fields are all changed before a single rebuild, which has to bring every control up to
    // date.
    s.page.undoLabel = "the marker";
    s.page.redoLabel = "the tempo change";
    s.page.consoleVisible = true;
    s.page.fields.metronome = true;
    s.page.playing = true;
    s.page.beatPulse = 0.55;
    s.page.rebuild();
    EXPECT_EQ(tooltipOf(top.undoButton()), "Undo the marker");
    EXPECT_TRUE(top.undoButton()->isButtonEnabled());
    EXPECT_EQ(tooltipOf(top.redoButton()), "Redo the tempo change");
    EXPECT_TRUE(top.redoButton()->isButtonEnabled());
    EXPECT_EQ(tooltipOf(top.consoleButton()), "Hide console");
    EXPECT_EQ(top.consoleButton()->options().kind, DsButtonKind::accent);
    // Latched is checked apart from the accent kind, as a button can be accented without being
    // latched in.
    EXPECT_TRUE(top.consoleButton()->options().latched);
    EXPECT_TRUE(s.screen->consolePanel()->isVisible());
    EXPECT_EQ(tooltipOf(bar.metronomeButton()), "Disable metronome");
    EXPECT_EQ(bar.metronomeButton()->options().kind, DsButtonKind::accent);
    EXPECT_TRUE(bar.metronomeButton()->options().latched);
    // The page's beat pulse reaches the opacity effect unchanged while the metronome is on and the
    // song plays.
    EXPECT_DOUBLE_EQ(bar.metronomeOpacity()->opacity(), 0.55);
    EXPECT_EQ(tooltipOf(bar.playButton()), "Pause");
}

// Covers the song's title and time display, then the fixed sizes of the fields in both bars, and
// last a title too long for its room.
TEST(PageScreen, TitleAndDisplayShowTheSong) {
    Screen s({1400, 800});
    s.page.fields.positionMs = 61200;
    s.page.fields.bpm = 96;
    s.page.fields.beatsPerBar = 6;
    s.page.fields.beatUnit = 8;
    s.page.rebuild();
    EXPECT_EQ(s.top().title(), "Friday set / Night Drive");
    EXPECT_EQ(s.top().shownTitle(), "Friday set / Night Drive");
    // The expected text comes from the same timecode function the program has, so this checks that
    // the position of 61.2 s arrives, not how a time is written.
    EXPECT_EQ(s.bar().display()->mainText(), QString::fromStdString(timecode(61200)));
    EXPECT_EQ(s.bar().display()->size(), QSize(186, 40));
    EXPECT_EQ(s.bar().levels()->size(), QSize(150, 40));
    EXPECT_EQ(s.bar().bpmField()->width(), 72);
    EXPECT_EQ(s.top().zoomSection()->field()->width(), 62);

    // A long title is cut with an ellipsis in the room the bar leaves it.
    s.page.songName = std::string(300, 'x');
    s.page.rebuild();
    s.settle();
    // The shown text ends in the ellipsis character U+2026. The check below it keeps the label's
    // right edge within the left half of the bar, at most 700 of 1400 pixels.
    EXPECT_TRUE(s.top().shownTitle().endsWith(QChar(0x2026)));
    EXPECT_LE(s.top().titleLabel()->geometry().right(), 1400 / 2);
}

// Where the layouts change: the top bar at 1200 wide and its zoom section at 900, the transport bar at 1200
// (the narrowest one row with Play in its centre), the console's height at 650 high.
TEST(PageScreen, LayoutsChangeAtTheirBreakpoints) {
    // The sizes come in pairs on either side of a limit, such as 1199 and 1200 or 649 and 650, so
    // moving a limit by one pixel breaks a case. The limit itself belongs to the roomier layout.
    const struct {
        QSize size;
        bool wide;
        bool zoom;
        bool oneRow;
        int consoleHeight;
    } cases[] = {
        {{1199, 800}, false, true, false, 180}, {{1200, 800}, true, true, true, 180},
        {{899, 800}, false, false, false, 180}, {{900, 800}, false, true, false, 180},
        {{1100, 800}, false, true, false, 180}, {{1201, 800}, true, true, true, 180},
        {{1300, 649}, true, true, true, 125},   {{1300, 650}, true, true, true, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        // Each size gets a new screen, so no layout is left over from a wider or narrower one.
        Screen s(c.size);
        // The console has to be visible for its height to be laid out, and the settling afterwards
        // lets the geometry take its final values before it is measured.
        s.page.consoleVisible = true;
        s.page.rebuild();
        s.settle();
        PageTopBar& top = s.top();
        EXPECT_EQ(top.isWide(), c.wide);
        EXPECT_EQ(top.zoomSection()->isVisible(), c.zoom);
        EXPECT_EQ(s.bar().isOneRow(), c.oneRow);
        EXPECT_EQ(s.screen->consolePanel()->height(), c.consoleHeight);

        // Wide, the left group takes the half of the bar that the middle group leaves it, as the right
        // group does.
        const auto inBar = [&top](QWidget* w) { return QRect(w->mapTo(&top, QPoint(0, 0)), w->size()); };
        // Measured from the left edge of Back to the right edge of the title, in the top bar's
        // coordinates. The widgets may have different parents, so their own positions cannot be
        // compared directly.
        const int left = inBar(top.titleLabel()).right() - inBar(top.backButton()).left();
        // The right group's room starts 102 pixels (10 + 82 + 10) past the live button and runs to
        // the console button's right edge. A change to the spacing between them has to be followed
        // here.
        const int right =
            inBar(top.consoleButton()).right() - (inBar(top.liveButton()).right() + 10 + 82 + 10);
        if (c.wide) {
            // Only the wide layout balances its two sides, so the narrow sizes skip this. The 12
            // pixels allow for margins and rounding.
            EXPECT_NEAR(left, right, 12);
        }
        // The last button must end within 14 pixels of the window's right edge at each size, which
        // shows that the bar uses its full width in both layouts.
        EXPECT_GE(inBar(top.consoleButton()).right(), c.size.width() - 14);

        // One row: the metronome group, Play and the display side by side; else the display below.
        PageTransportBar& bar = s.bar();
        const auto inTransport = [&bar](QWidget* w) {
            return QRect(w->mapTo(&bar, QPoint(0, 0)), w->size());
        };
        // All three rectangles are taken in the transport bar's coordinates, so edges of widgets
        // from different groups can be compared.
        const QRect play = inTransport(bar.playButton());
        const QRect display = inTransport(bar.display());
        const QRect group = inTransport(bar.metronomeGroup());
        // The metronome group has room for one line at every width here.
        EXPECT_NEAR(inTransport(bar.clickVolume()).center().y(),
                    inTransport(bar.metronomeButton()).center().y(), 2);
        if (c.oneRow) {
            EXPECT_NEAR(play.center().y(), display.center().y(), 2);
            // For a width of 1300 the centre of Play must lie between 649 and 651. The groups
            // beside it differ in width, so equal stretch alone would not put it there.
            EXPECT_NEAR(play.center().x(), c.size.width() / 2, 1) << "Play in the centre";
            EXPECT_LT(play.right(), display.left());
            EXPECT_LT(group.right(), play.left());
        } else {
            // The display starts below the metronome group, and the next check places Play level
            // with the display, so both belong to the second row.
            EXPECT_GT(display.top(), group.bottom());
            EXPECT_NEAR(play.center().y(), display.center().y(), 2);
            // The second row is centred.
            const int rowLeft = inTransport(bar.toStartButton()).left();
            // Centred means that the free space left of the first button equals the space right of
            // the display, give or take 3 pixels.
            EXPECT_NEAR(rowLeft, c.size.width() - display.right(), 3);
        }
        EXPECT_GE(inTransport(bar.levels()).right(), c.size.width() - 14);
    }
}

// The page holds the zoom as a whole percentage and the canvas as a factor, so 150 on the page is
// 1.5 on the canvas. Each way of changing the zoom must keep the page, the field and the canvas in
// step.
TEST(PageScreen, ZoomSectionStepsClampsAndReadsItsField) {
    Screen s({1400, 800});
    PageZoomSection& zoom = *s.top().zoomSection();
    QLineEdit* field = zoom.field();
    s.click(zoom.zoomInButton());
    EXPECT_EQ(s.page.zoomPercent, 150);
    EXPECT_EQ(field->text(), "150");
    EXPECT_DOUBLE_EQ(s.screen->canvas()->zoom(), 1.5);
    // The first step goes from 150 back to 100 and the second changes nothing, as 100 is the
    // lowest zoom.
    s.click(zoom.zoomOutButton());
    s.click(zoom.zoomOutButton());
    EXPECT_EQ(s.page.zoomPercent, 100);

    // The entries build on each other. "many" is no number and keeps the 250 set by the entry
    // before it, while 50 is raised to the minimum of 100 and 5000 is lowered to the maximum of
    // 3200.
    const struct {
        const char* typed;
        int percent;
    } typed[] = {{"250", 250}, {"300%", 300}, {" 250 ", 250}, {"many", 250}, {"50", 100}, {"5000", 3200}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        field->setFocus();
        // Selecting everything first makes the typed text replace the old value instead of being
        // added to it.
        field->selectAll();
        QTest::keyClicks(field, t.typed);
        QTest::keyClick(field, Qt::Key_Return);
        s.settle();
        EXPECT_EQ(s.page.zoomPercent, t.percent);
        EXPECT_EQ(field->text(), QString::number(t.percent));
        EXPECT_DOUBLE_EQ(s.screen->canvas()->zoom(), t.percent / 100.0);
    }

    // A tap elsewhere drops what was typed; a zoom of the canvas's own shows in the field.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "77");
    s.click(s.top().titleLabel());
    EXPECT_FALSE(field->hasFocus());
    // The 77 is gone without having been applied, and the field shows 3200 again, the value the
    // last entry of the table left.
    EXPECT_EQ(field->text(), "3200");
    // This change starts at the canvas, so it checks the way back: from the canvas to the page and
    // from there to the field.
    s.screen->canvas()->setZoomPercent(400);
    s.settle();
    EXPECT_EQ(s.page.zoomPercent, 400);
    EXPECT_EQ(field->text(), "400");
}

// Unlike the zoom field, this one reports its text to the page at each keystroke and submits on a
// tap elsewhere instead of dropping what was typed.
TEST(PageScreen, BpmFieldHandsOverItsTextAndSubmitsOnEnterOrATapOutside) {
    Screen s({1400, 800});
    QLineEdit* field = s.bar().bpmField()->lineEdit();
    EXPECT_EQ(field->text(), "120");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "96");
    QTest::keyClick(field, Qt::Key_Return);
    // The first key replaces the selected 120, which gives "9", and the second gives "96". Enter
    // adds only the submit, with no further text.
    EXPECT_EQ(s.page.calls, (std::vector<std::string>{"bpm 9", "bpm 96", "submit bpm"}));

    s.page.calls.clear();
    // The field still has the focus and holds "96" after Enter, so one Backspace leaves "9" and is
    // reported at once.
    QTest::keyClick(field, Qt::Key_Backspace);
    s.click(s.top().titleLabel());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(s.page.calls, (std::vector<std::string>{"bpm 9", "submit bpm"}));

    // The page puts back a tempo it refused.
    s.page.fields.bpmField = "120";
    s.page.rebuild();
    EXPECT_EQ(field->text(), "120");
}

TEST(PageScreen, MetreSelectorNeverTakesTheFocusAndShowsAnyMetre) {
    Screen s({1400, 800});
    DsDropDown& metre = *s.bar().metreSelector();
    // Without a focus policy the selector never becomes the focus widget, so choosing a metre does
    // not take the keyboard from the page.
    EXPECT_EQ(metre.comboBox()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(metre.items(), PageTransportBar::metreChoices());
    EXPECT_EQ(metre.comboBox()->currentText(), "4/4");

    // choose takes a position in the list, so the index is looked up by its text and the test does
    // not depend on where 6/8 stands.
    metre.choose(static_cast<int>(PageTransportBar::metreChoices().indexOf("6/8")));
    EXPECT_EQ(s.page.calls, std::vector<std::string>{"metre 6/8"});
    EXPECT_EQ(metre.comboBox()->currentText(), "6/8");

    // A metre outside the choices shows as one more, for as long as the song has it.
    s.page.fields.beatsPerBar = 11;
    s.page.fields.beatUnit = 8;
    s.page.rebuild();
    // Nine entries are the eight regular choices and the 11/8 of this song.
    EXPECT_EQ(metre.items().size(), 9);
    EXPECT_EQ(metre.comboBox()->currentText(), "11/8");
    s.page.calls.clear();
    // Position 2 of the longer list is 4/4. Choosing it gives the song a regular metre, so the
    // extra entry has to disappear again.
    metre.choose(2);
    EXPECT_EQ(s.page.calls, std::vector<std::string>{"metre 4/4"});
    EXPECT_EQ(metre.items(), PageTransportBar::metreChoices());
    EXPECT_EQ(metre.comboBox()->currentText(), "4/4");
}

// A drag reports the new volume as it goes and a separate call marks the release, so the page can
// follow the sound at once and store the value a single time.
TEST(PageScreen, ClickVolumeKnobChangesWhileDraggedAndIsStoredOnRelease) {
    Screen s({1400, 800});
    VolumeKnob* knob = s.bar().clickVolume();
    EXPECT_EQ(knob->label(), "Metronome volume");
    EXPECT_EQ(knob->width(), PageTransportBar::kKnobSize);
    EXPECT_DOUBLE_EQ(knob->value(), 0.6);
    const QPoint centre = knob->rect().center();
    QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, centre);
    // Widget coordinates grow downwards, so 20 pixels less is a drag upwards, which raises the
    // volume above 0.6.
    QTest::mouseMove(knob, centre - QPoint(0, 20));
    QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, centre - QPoint(0, 20));
    // The number of changes during the drag is left open. The assertion stops the test before
    // front and back would read an empty list.
    ASSERT_GE(s.page.calls.size(), 2u);
    EXPECT_EQ(s.page.calls.front(), "click volume");
    EXPECT_EQ(s.page.calls.back(), "click volume released");
    EXPECT_GT(s.page.fields.metronomeVolume, 0.6);
    // The knob shows the value the page now holds, so the two have not drifted apart after the
    // drag.
    EXPECT_DOUBLE_EQ(knob->value(), s.page.fields.metronomeVolume);
}

TEST(PageScreen, StatusLampShowsTheEngineAndPlaying) {
    // The engine being ready lights the lamp, and playing changes only its colour. The same screen
    // goes through all three states, so each rebuild must also undo what the state before it
    // showed.
    const struct {
        bool ready;
        bool playing;
        QRgb colour;
        bool lit;
    } cases[] = {{false, false, PageStatusLine::kIdleColour, false},
                 {true, false, PageStatusLine::kIdleColour, true},
                 {true, true, PageStatusLine::kPlayingColour, true}};
    Screen s({1400, 800});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ready << c.playing);
        s.page.engineReady = c.ready;
        s.page.playing = c.playing;
        s.page.rebuild();
        EXPECT_EQ(s.screen->statusLine()->lamp()->colour(), QColor(c.colour));
        EXPECT_EQ(s.screen->statusLine()->lamp()->isLit(), c.lit);
    }
    EXPECT_EQ(s.screen->statusLine()->text(), "Ready. Add cues or press Play to start the timeline.");
    EXPECT_EQ(s.screen->statusLine()->shownLines().size(), 1);

    // A long report takes two lines at most, the second cut.
    std::string longReport = "Could not load";
    // Two hundred numbered words are far more than two lines can hold at this width, and the
    // numbers show which end of the text was kept.
    for (int i = 0; i < 200; ++i) {
        longReport += " clip" + std::to_string(i);
    }
    // The status line takes its text from the console's report, so nothing else has to be set for
    // it to change.
    s.page.fields.console.report(longReport, 0);
    s.page.rebuild();
    const QStringList shown = s.screen->statusLine()->shownLines();
    // An assertion, because the two lines are read by index right after it.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("Could not load clip0"));
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026)));
}

// The rows of the image where some pixel is near the colour.
std::vector<int> rowsOf(const QImage& image, QRgb colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Near and not equal, because smoothed text blends its edges with the background and
            // few pixels have the exact colour.
            if (near(image.pixelColor(x, y), QColor(colour), 10)) {
                rows.push_back(y);
                // One match is enough, so each row is listed once. The rows come out in rising
                // order, which makes front the topmost and back the lowest row of a colour.
                break;
            }
        }
    }
    return rows;
}

// Reads the colours from the drawn picture, so it covers both the choice of colour for a report
// and the place where its line ends up.
TEST(PageScreen, ConsoleDrawsTheNewestLineAtTheBottomInTheColourOfWhatItReports) {
    Screen s({1400, 800});
    s.page.consoleVisible = true;
    s.page.rebuild();
    s.settle();
    PageConsolePanel& console = *s.screen->consolePanel();
    // Before any report the console shows only its greeting, in a colour of its own that must
    // vanish with the first line.
    QImage empty = grabImage(*console.body());
    EXPECT_FALSE(rowsOf(empty, PageConsolePanel::kEmptyColour).empty());
    EXPECT_TRUE(rowsOf(empty, PageConsolePanel::kLineColour).empty());
    EXPECT_TRUE(console.body()->text().contains("Cue console ready."));

    // The two notices differ only in their words: the one about MIDI is drawn in the MIDI colour
    // and the other in the ordinary line colour.
    s.page.fields.console.report("Playing", 1000);
    s.page.fields.console.report("MIDI output connected", 2000);
    // A failure is red whatever its words.
    s.page.fields.console.report("Could not send MIDI: Bad state: port gone", 3000, ReportKind::failure);
    s.page.fields.console.report("Audio unavailable: Bad state: no device", 4000, ReportKind::failure);
    s.page.rebuild();
    s.settle();
    const QImage image = grabImage(*console.body());
    const std::vector<int> green = rowsOf(image, PageConsolePanel::kLineColour);
    const std::vector<int> amber = rowsOf(image, PageConsolePanel::kMidiColour);
    const std::vector<int> red = rowsOf(image, PageConsolePanel::kFailureColour);
    // These must stop the test, since front and back below are undefined for an empty list.
    ASSERT_FALSE(green.empty());
    ASSERT_FALSE(amber.empty());
    ASSERT_FALSE(red.empty());
    EXPECT_TRUE(rowsOf(image, PageConsolePanel::kEmptyColour).empty());
    // Comparing the last row of one colour with the first row of the next shows that the lines do
    // not mix and run from oldest at the top to newest at the bottom.
    EXPECT_LT(green.back(), amber.front());
    EXPECT_LT(amber.back(), red.front());
    // The newest line ends at the bottom edge, inside the body's margin and one line's room.
    EXPECT_GT(red.back(), image.height() / image.devicePixelRatio() - 6 - 20);
    EXPECT_TRUE(console.body()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(console.height(), PageScreen::kConsoleHeight);
}

TEST(PageScreen, BusyOverlayBlursAndDimsThePage) {
    Screen s({1280, 720});
    // A plain part of the status line, away from the blur's reach of any edge or text.
    const QPointF plain(1200, 700);
    // Taken before the overlay appears, as the expected dimmed colour is worked out from this one.
    const QColor before = pixelAt(grabImage(*s.screen), plain);
    s.page.fields.busy = true;
    s.page.fields.busyText = "Importing audio...";
    s.page.rebuild();
    PageBusyOverlay& busy = *s.screen->busyOverlay();
    EXPECT_TRUE(busy.isVisible());
    // The overlay covers the whole screen, so no strip at the edge stays undimmed.
    EXPECT_EQ(busy.geometry(), s.screen->rect());
    EXPECT_EQ(busy.text(), "Importing audio...");
    EXPECT_TRUE(busy.indicator()->isVisible());
    // The cast gives null both for a missing effect and for one of another type, and the assertion
    // below stops the test before the radius is read.
    auto* blur = qobject_cast<QGraphicsBlurEffect*>(s.screen->content()->graphicsEffect());
    ASSERT_NE(blur, nullptr);
    EXPECT_DOUBLE_EQ(blur->blurRadius(), 5);
    const QImage image = s.shot(*s.screen, QStringLiteral("busy"));
    // #17181B at 136/255 over the page.
    const QColor dimmed = pixelAt(image, plain);
    // Mixes one colour channel in whole numbers. A value of 100 under 0x17, which is 23, gives
    // (100 * 119 + 23 * 136) / 255 = 58. The tolerance of 3 in the check takes up the rounding.
    const auto over = [](int under, int dim) { return (under * (255 - 136) + dim * 136) / 255; };
    EXPECT_TRUE(near(
        dimmed, QColor(over(before.red(), 0x17), over(before.green(), 0x18), over(before.blue(), 0x1B)), 3))
        << qPrintable(before.name()) << " became " << qPrintable(dimmed.name());

    s.page.fields.busy = false;
    s.page.rebuild();
    EXPECT_FALSE(busy.isVisible());
    // The blur has to be removed, not just set to zero. The widget owns its effect and deletes it
    // on removal, so the blur pointer from above must not be used from here on.
    EXPECT_EQ(s.screen->content()->graphicsEffect(), nullptr);
}

// Starts with the page busy, so that both overlays are up at once and their order can be checked.
TEST(PageScreen, LiveOverlayCoversEverythingUntilItIsLeft) {
    Screen s({1280, 720});
    s.page.fields.busy = true;
    s.page.fields.busyText = "Loading song...";
    s.page.rebuild();
    // The button lies under the busy overlay here, but the click is sent to the button itself and
    // still reaches it.
    s.click(s.top().liveButton());
    LiveOverlay& live = *s.screen->liveOverlay();
    ASSERT_TRUE(live.isVisible());
    EXPECT_EQ(live.geometry(), s.screen->rect());
    // Over the busy overlay too.
    const QList<QObject*> stack = s.screen->children();
    // Qt draws sibling widgets in the order of their parent's child list, so a later position
    // means lying on top.
    EXPECT_GT(stack.indexOf(&live), stack.indexOf(s.screen->busyOverlay()));
    // An assertion, because the scene is dereferenced on the next line.
    ASSERT_NE(live.shownFrame().scene, nullptr);
    EXPECT_EQ(live.shownFrame().scene->title, "Night Drive");
    // Busy ends and the playhead moves while the live overlay is up, so the screenshot shows a
    // rebuild that took place under live mode.
    s.page.fields.busy = false;
    s.page.fields.positionMs = 30000;
    s.page.rebuild();
    s.shot(*s.screen, QStringLiteral("live"));

    s.page.calls.clear();
    s.click(live.leaveButton());
    EXPECT_EQ(s.page.calls, std::vector<std::string>{"live off"});
    EXPECT_FALSE(live.isVisible());
    // The focus must return to the screen, or the page's keys would go nowhere after live mode is
    // left.
    EXPECT_TRUE(s.screen->hasFocus());
}

// The page's keys are not for a text field: the page holds the keyboard when it shows, and takes it back from
// a field on a tap elsewhere.
TEST(PageScreen, ThePageHoldsTheKeyboardUntilAFieldIsChosen) {
    Screen s({1400, 800});
    // Nothing has been clicked yet, so the screen must have taken the focus by itself when it was
    // shown.
    EXPECT_TRUE(s.screen->hasFocus());
    QLineEdit* bpm = s.bar().bpmField()->lineEdit();
    s.click(bpm);
    EXPECT_TRUE(bpm->hasFocus());
    // The status line is no control, so the tap has no effect but to end the typing.
    s.click(s.screen->statusLine());
    EXPECT_TRUE(s.screen->hasFocus());
}

#ifndef _WIN32
// The library screen's button and the window manager switch the same window: the page's button shows the
// window's state, whoever switched it. On Windows the switch acts on the host's own window, which the real
// program's test switches.
TEST(PageScreen, FullScreenButtonShowsTheWindowsOwnState) {
    Screen s({1280, 720});
    // The toggle below is called without naming a window, so the screen carries the host window's
    // name for it to be found by.
    s.screen->setObjectName(fullscreen::kHostWindowClass);
    DsIconButton* button = s.top().fullscreenButton();
    EXPECT_EQ(tooltipOf(button), "Fullscreen (F11)");

    // Another control switches.
    ASSERT_TRUE(fullscreen::WindowsWindow::toggleFullscreen());
    // The button learns of the switch from the window's own change of state, which arrives as an
    // event and needs this pass.
    s.settle();
    EXPECT_EQ(tooltipOf(button), "Leave fullscreen (F11)");
    EXPECT_EQ(button->options().kind, DsButtonKind::accent);

    // The window manager leaves full screen.
    s.screen->showNormal();
    s.settle();
    EXPECT_EQ(tooltipOf(button), "Fullscreen (F11)");
    EXPECT_EQ(button->options().kind, DsButtonKind::normal);

    // The page's own button switches it on again.
    s.click(button);
    EXPECT_EQ(s.page.calls, std::vector<std::string>{"fullscreen"});
    EXPECT_TRUE(s.screen->isFullScreen());
    EXPECT_EQ(tooltipOf(button), "Leave fullscreen (F11)");
    // Also takes the window out of full screen again before the test ends.
    EXPECT_FALSE(fullscreen::WindowsWindow::toggleFullscreen());
}
#endif

TEST(PageScreen, CanvasGetsThePageValuesAndItsCallbacks) {
    // Declared before the screen, because the callback keeps a reference to it and the screen must
    // be gone first.
    std::vector<Ms> seeks;
    Screen s({1400, 800}, TimelineCanvasArgs{.onSeek = [&seeks](Ms ms) { seeks.push_back(ms); }});
    // A lane and a start time are set without a take, and the canvas must not get them. Otherwise
    // it would draw a recording that does not exist.
    s.page.fields.recordLaneId = "audio-1";
    s.page.fields.recordStartMs = 4000;
    s.page.palette.overrides["audio"] = Colour{0.1, 0.2, 0.3};
    s.page.rebuild();
    const TimelineCanvasArgs& shown = s.screen->canvas()->arguments();
    EXPECT_EQ(shown.cues.size(), s.page.fields.cues.size());
    EXPECT_EQ(shown.positionMs, 20000);
    EXPECT_EQ(shown.palette.overrides.size(), 1u);
    // No take runs, starts or stops.
    EXPECT_FALSE(shown.recordingLaneId.has_value());
    EXPECT_FALSE(shown.takeStartMs.has_value());
    // The caller's own callback reaches the canvas unchanged, while the zoom callback two lines on
    // is supplied by the page screen and ends in a call to the page.
    callPage(shown.onSeek, Ms{1234});
    EXPECT_EQ(seeks, std::vector<Ms>{1234});
    callPage(shown.onZoom, 300);
    EXPECT_EQ(s.page.calls, std::vector<std::string>{"zoom 300"});

    // Either flag alone is enough to pass the take on: recording while it runs, recordBusy while
    // it starts or stops.
    for (const auto& [recording, recordBusy] : {std::pair{true, false}, std::pair{false, true}}) {
        PageFields fields;
        fields.recording = recording;
        fields.recordBusy = recordBusy;
        fields.recordLaneId = "audio-2";
        fields.recordStartMs = 7000;
        const LanePalette palette;
        const TimelineCanvasArgs args =
            pageCanvasArgs({}, PageScreenState{.fields = fields, .palette = palette, .takeElapsedMs = 1500});
        EXPECT_EQ(args.recordingLaneId, "audio-2");
        EXPECT_EQ(args.takeStartMs, 7000);
        EXPECT_EQ(args.takeElapsedMs, 1500);
    }
}

// Saves the two layouts as pictures, with a few checks that each one really shows the state it is
// named after.
TEST(PageScreen, Screenshots) {
    Screen wide({1400, 820});
    wide.page.consoleVisible = true;
    wide.page.undoLabel = "the marker";
    wide.page.fields.metronome = true;
    wide.page.playing = true;
    // Mixes plain, MIDI and failed reports, so that all three line colours of the console appear
    // in the picture.
    const std::pair<const char*, ReportKind> reports[] = {
        {"Loaded the song.", ReportKind::notice},
        {"MIDI output connected: Synth port 1", ReportKind::notice},
        {"Playing", ReportKind::notice},
        {"Could not load the clip strings.wav: FormatException: no audio", ReportKind::failure},
        {"MIDI note on 60 ch 1", ReportKind::notice},
        {"Seek failed: Bad state: the device went away", ReportKind::failure},
    };
    for (const auto& [report, kind] : reports) {
        // The reports share one time, the playhead's 20 s, so their order in the console is the
        // order in which they are added here.
        wide.page.fields.console.report(report, wide.page.fields.positionMs, kind);
    }
    wide.page.rebuild();
    const QImage image = wide.shot(*wide.screen, QStringLiteral("wide"));
    // A point two pixels below the top edge, halfway across, must have the top bar's colour, which
    // shows that the picture is not blank.
    EXPECT_TRUE(near(pixelAt(image, QPointF(700, 2)), QColor(0xFF2A2F35), 12));

    // At 820 by 600 the width is under the 900 that the zoom section needs and the height under
    // the 650 for the full console, so both reductions appear in one picture.
    Screen narrow({820, 600});
    narrow.page.consoleVisible = true;
    narrow.page.rebuild();
    narrow.shot(*narrow.screen, QStringLiteral("narrow"));
    EXPECT_FALSE(narrow.top().zoomSection()->isVisible());
    EXPECT_EQ(narrow.screen->consolePanel()->height(), PageScreen::kShortConsoleHeight);
}

} // namespace
} // namespace vensara
