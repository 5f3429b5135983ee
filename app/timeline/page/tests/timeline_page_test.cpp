// The assembled timeline page on the offscreen platform: a song of a real library file, the real engine
// controller over its stub engine, and the MIDI output over a scripted MIDI system. Keys reach the page's
// window as the system delivers them, and controls are clicked as the user clicks them.
#include "timeline_page.h"

#include "ds_button.h"
#include "ds_dialog.h"
#include "ds_displays.h"
#include "ds_form_fields.h"
#include "ds_tooltip.h"
#include "fake_midi_system.h"
#include "library_fixture.h"
#include "library_store.h"
#include "midi_output.h"
#include "night_drive.h"
#include "page_console_panel.h"
#include "page_screen.h"
#include "page_status_line.h"
#include "page_top_bar.h"
#include "page_transport_bar.h"
#include "settings_dialog.h"
#include "shortcut_rows.h"
#include "stub_controller.h"
#include "widget_helpers.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;

// The library's own folder beside the controller's, for a fixture that is the controller's.
class LibraryFolderBeside final : public test::LibraryFolder {
public:
    using LibraryFolder::database;
    using LibraryFolder::SetUp;
    using LibraryFolder::TearDown;

private:
    void TestBody() override {}
};

QString tooltipOf(const DsButton* button) {
    return button->toolTipControl() != nullptr ? button->toolTipControl()->text() : QString();
}

// A page of the library's one song over a started controller; the MIDI system lists no ports.
class TimelinePageTest : public test_support::StubController {
protected:
    void SetUp() override {
        StubController::SetUp();
        libraryFolder.SetUp();
        library.emplace(LibraryStore::openFile(libraryFolder.database()));
        const Song created = library->createSong(library->createSetlist("Friday set"), "Night Drive");
        library->saveSong(
            created.copyWith({.duration = kNightDriveMs, .position = 10000, .cues = nightDrive()}));
        storeAudio("strings");
        song = library->song(created.id);
        midi = std::make_unique<MidiOutput>(fake->factory(), MidiWorkerTimeouts{});
        start();
    }

    void TearDown() override {
        page.reset();
        loop->drain();
        midi.reset();
        if (fake->systemsMade() > 0) {
            EXPECT_TRUE(fake->waitUntilDestroyed(5s));
        }
        library.reset();
        libraryFolder.TearDown();
        StubController::TearDown();
    }

    // The library screen opens the song's page in a window of its own.
    void open() {
        page = std::make_unique<TimelinePage>(PageContract{.library = &*library,
                                                           .song = song,
                                                           .backLabel = "Friday set",
                                                           .onClose = [this] { ++closes; }},
                                              *engine, midi.get());
        page->resize(1400, 800);
        page->show();
        QApplication::setActiveWindow(page.get());
        settle();
    }

    // The controller's posted work and the Qt events run, and the page has drawn its state.
    void settle() {
        loop->drain();
        QApplication::processEvents();
        loop->drain();
        page->rebuildNow();
    }

    // A key as the system delivers it: to the window, which hands it to the focus widget.
    void type(Qt::Key key) {
        QTest::keyClick(page->windowHandle(), key);
        settle();
    }

    void click(QWidget* control) {
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        settle();
    }

    PageTopBar& top() const { return *page->screen().topBar(); }
    PageTransportBar& bar() const { return *page->screen().transportBar(); }
    std::string status() const { return page->screen().statusLine()->text().toStdString(); }

    LibraryFolderBeside libraryFolder;
    std::optional<LibraryStore> library;
    Song song;
    std::shared_ptr<test_support::FakeMidi> fake = std::make_shared<test_support::FakeMidi>();
    std::unique_ptr<MidiOutput> midi;
    std::unique_ptr<TimelinePage> page;
    int closes = 0;
};

TEST_F(TimelinePageTest, SpaceTypesInTheBpmFieldAndPlaysEverywhereElse) {
    open();
    QLineEdit* bpm = bar().bpmField()->lineEdit();
    click(bpm);
    ASSERT_TRUE(bpm->hasFocus());
    bpm->end(false);
    type(Qt::Key_Space);
    EXPECT_EQ(bpm->text(), "120 ");
    EXPECT_FALSE(page->playing());
    EXPECT_TRUE(stub.callsOf({"vn_start"}).empty());
    EXPECT_EQ(tooltipOf(bar().playButton()), "Play");

    // A tap on the status line takes the keyboard back for the page.
    click(page->screen().statusLine());
    ASSERT_FALSE(bpm->hasFocus());
    type(Qt::Key_Space);
    EXPECT_TRUE(page->playing()) << status();
    EXPECT_EQ(stub.callsOf({"vn_start"}), std::vector<std::string>{"vn_start 10"});
    EXPECT_EQ(tooltipOf(bar().playButton()), "Pause");

    type(Qt::Key_Space);
    EXPECT_FALSE(page->playing());
    EXPECT_EQ(tooltipOf(bar().playButton()), "Play");
}

TEST_F(TimelinePageTest, MAddsAMarkerThatUndoNamesAndTakesBack) {
    open();
    EXPECT_EQ(tooltipOf(top().undoButton()), "Nothing to undo");
    const std::size_t cues = page->state().fields().cues.size();
    type(Qt::Key_M);
    ASSERT_EQ(page->state().fields().cues.size(), cues + 1);
    EXPECT_EQ(tooltipOf(top().undoButton()), "Undo the new marker");
    EXPECT_TRUE(top().undoButton()->isButtonEnabled());
    EXPECT_EQ(library->song(song.id).cues.size(), cues + 1) << "stored at once";

    click(top().undoButton());
    EXPECT_EQ(page->state().fields().cues.size(), cues);
    EXPECT_EQ(tooltipOf(top().undoButton()), "Nothing to undo");
    EXPECT_EQ(tooltipOf(top().redoButton()), "Redo the new marker");
}

TEST_F(TimelinePageTest, TheConsoleButtonShowsAndHidesTheConsoleAndStoresTheChoice) {
    open();
    PageConsolePanel& console = *page->screen().consolePanel();
    EXPECT_FALSE(console.isVisible());
    click(top().consoleButton());
    EXPECT_TRUE(console.isVisible());
    EXPECT_EQ(tooltipOf(top().consoleButton()), "Hide console");
    EXPECT_EQ(library->setting("console_visible"), "true");

    // The next page of a song opens with the console as it was left.
    page.reset();
    open();
    EXPECT_TRUE(page->screen().consolePanel()->isVisible());
    click(top().consoleButton());
    EXPECT_FALSE(page->screen().consolePanel()->isVisible());
    EXPECT_EQ(library->setting("console_visible"), "false");
}

TEST_F(TimelinePageTest, BackWaitsWhileATakeStartsOrStopsAndOtherwiseStoresAndCloses) {
    open();
    page->state().transport().seek(12000);
    page->state().fields().recordBusy = true;
    page->rebuildNow();
    EXPECT_FALSE(top().backButton()->isButtonEnabled());
    click(top().backButton());
    EXPECT_EQ(closes, 0);

    page->state().fields().recordBusy = false;
    page->rebuildNow();
    EXPECT_TRUE(top().backButton()->isButtonEnabled());
    click(top().backButton());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(library->song(song.id).position, 12000);
}

// The song deleted under the page: every step that stores reports the failure, and Back keeps the page.
TEST_F(TimelinePageTest, AFailingStepIsReportedAndThePageStays) {
    open();
    library->deleteSong(song.id);
    const std::string failure = "Could not save this song: Bad state: This song no longer exists.";
    click(bar().metronomeButton());
    EXPECT_EQ(status(), failure);
    EXPECT_TRUE(page->state().fields().metronome) << "the working copy keeps the change";

    type(Qt::Key_M);
    EXPECT_EQ(status(), failure);
    EXPECT_EQ(tooltipOf(top().undoButton()), "Undo the new marker");

    click(top().backButton());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(status(), failure);
}

TEST_F(TimelinePageTest, AShortcutChangedInTheSettingsDialogActsOnThePageAtOnce) {
    open();
    click(top().settingsButton());
    // The dialog's class has no meta-object of its own, so it is told among the page's widgets by its type.
    SettingsDialog* dialog = nullptr;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        dialog = dialog != nullptr ? dialog : dynamic_cast<SettingsDialog*>(widget);
    }
    ASSERT_NE(dialog, nullptr);
    dialog->showPage(6);
    settle();
    auto* row = dialog->findChild<ShortcutRow*>(QStringLiteral("shortcut-addMarker"));
    ASSERT_NE(row, nullptr);
    click(row);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    settle();
    // The page reads the stroke while the dialog is still open.
    const std::optional<KeyStroke>& stroke = page->state().shortcutStrokes().at(ShortcutAction::addMarker);
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->encode(), "100:107");

    ASSERT_TRUE(dialog->frame()->dismiss());
    settle();
    const std::size_t cues = page->state().fields().cues.size();
    QTest::keyClick(page->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(page->state().fields().cues.size(), cues + 1) << status();
}

TEST_F(TimelinePageTest, TheMidiOutputsFailuresReachThePageThatStillHoldsItsHook) {
    open();
    const MidiOutput::ErrorHook first = midi->onError();
    ASSERT_TRUE(first);
    (*first)("Bad state: MIDI output error 2");
    settle();
    EXPECT_EQ(status(), "Bad state: MIDI output error 2");

    // The next song's page comes before the old one goes, and keeps its own hook.
    std::unique_ptr<TimelinePage> old = std::move(page);
    open();
    const MidiOutput::ErrorHook next = midi->onError();
    EXPECT_NE(next, first);
    old.reset();
    EXPECT_EQ(midi->onError(), next);
    page.reset();
    EXPECT_FALSE(midi->onError());
}

TEST_F(TimelinePageTest, ScreenshotOfASongOpenWithTheConsole) {
    library->setSetting("console_visible", "true");
    open();
    type(Qt::Key_M);
    (*midi->onError())("Bad state: MIDI output error 2");
    settle();
    const ConsoleLine& newest = page->state().fields().console.lines().front();
    EXPECT_EQ(PageConsolePanel::colourOf(newest), PageConsolePanel::kFailureColour);
    EXPECT_EQ(top().title(), "Friday set / Night Drive");
    EXPECT_EQ(bar().display()->mainText(), QString::fromStdString(timecode(10000)));
    // The buttons' changes animate.
    QTest::qWait(kDsButtonAnimationMs + 60);
    settle();
    EXPECT_TRUE(grabImage(*page).save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/timeline_page_song_open.png")));
}

} // namespace
} // namespace vensara
