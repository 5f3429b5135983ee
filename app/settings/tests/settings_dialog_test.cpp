// The settings dialog on a window, over a real library in a private folder and a controller over the stub
// engine with two outputs.
#include "audio_engine.h"
#include "ds_dialog.h"
#include "ds_form_fields.h"
#include "library_fixture.h"
#include "library_store.h"
#include "manual_audio_loop.h"
#include "settings_dialog.h"
#include "shortcut_rows.h"
#include "stub_engine_control.h"
#include "task_result.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vensara {
namespace {

// Gives each test a visible window, an open library and a started engine, and counts what the
// dialog reports back. Tests open the dialog through open(), find its controls by object name, and
// compare what the controls show with what the library holds.
class SettingsDialogTest : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        window.setAutoFillBackground(true);
        window.resize(1100, 780);
        window.show();
        // Qt reports a focus widget only while one of its windows is active, and the tests send
        // their key presses to that widget.
        QApplication::setActiveWindow(&window);
        library = std::make_unique<LibraryStore>(LibraryStore::openFile(database()));
        // Both devices are added before the engine starts. Their ids come back in the routing
        // cells' names, as in route-metronome-speakers|0|2.
        stub.addDevice(true, "speakers", "Speakers", true, 2);
        stub.addDevice(true, "interface", "Studio Interface with a long name", false, 6);
        engine = startedEngine();
    }

    void TearDown() override {
        // The dialog works on the engine and the library, so it goes before them. The pointer is
        // null when a test has already deleted the dialog, and deleting null does nothing.
        delete dialog.data();
        engine.reset();
        library.reset();
        LibraryFolder::TearDown();
    }

    // A controller over the stub engine, started so that it lists the stub's devices.
    std::unique_ptr<AudioEngine> startedEngine() {
        auto loopOwned = std::make_unique<test_support::ManualAudioLoop>();
        // Ownership of the loop moves into the engine below; this pointer stays usable for as long
        // as the engine keeps the loop.
        test_support::ManualAudioLoop* loop = loopOwned.get();
        auto started = std::make_unique<AudioEngine>(
            [] { return NativeAudio::open(test_support::StubEngine::folder()); },
            AudioStore(folder() / "audio"), std::move(loopOwned));
        const auto result = test_support::follow(started->initialize());
        // The loop is drained by hand before the result is read, since the check below expects the
        // start to be finished.
        loop->drain();
        EXPECT_TRUE(result->done && started->ready());
        return started;
    }

    // Without an engine of its own a test gets the fixture's. The frame is kept for TearDown(),
    // and the pending events are handled so that the dialog is laid out before anything is
    // clicked.
    SettingsDialog* open(LibraryStore* from, QWidget* outputsPage = nullptr,
                         const AudioEngine* with = nullptr) {
        SettingsDialog* opened = SettingsDialog::open(
            &window, from, with != nullptr ? *with : *engine, outputsPage, [this] { ++hooks; },
            [this] { ++closes; });
        dialog = opened->frame();
        QApplication::processEvents();
        return opened;
    }
    SettingsDialog* open() { return open(library.get()); }

    // Uses EXPECT because ASSERT works only in functions that return nothing. An unknown name
    // therefore fails the test with that name, and the caller still gets null.
    template <typename T = QWidget> T* control(SettingsDialog* opened, const char* name) {
        T* found = opened->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(SettingsDialog* opened, const char* name) {
        QWidget* target = control(opened, name);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    // Checks only that the picture could be saved; its content is not compared with anything.
    void screenshot(const QString& name) {
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().toImage().save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + name +
                                                 QStringLiteral(".png")));
    }

    QWidget window;
    test_support::StubEngine stub;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<AudioEngine> engine;
    // Becomes null by itself when the dialog is deleted, whoever deletes it.
    QPointer<DsDialog> dialog;
    // How often the settings-changed hook ran; a change that could not be stored must not raise
    // it.
    int hooks = 0;
    int closes = 0;
};

// Follows one capture from the tap to the stored text. Nothing is stored at the start, so the cap
// shows the default, M.
TEST_F(SettingsDialogTest, CtrlMCapturedForAddMarkerIsStoredAsItsStroke) {
    SettingsDialog* opened = open();
    opened->showPage(6);
    auto* row = control<ShortcutRow>(opened, "shortcut-addMarker");
    EXPECT_EQ(row->capText(), QStringLiteral("M"));
    click(opened, "shortcut-addMarker");
    EXPECT_EQ(row->capText(), QStringLiteral("Press a key\u2026"));
    screenshot(QStringLiteral("settings_shortcuts_capturing"));

    // keyClick sends a press of Ctrl before the M. The session takes that press but goes on
    // capturing, so only the full stroke is stored and the hook runs once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(row->capText(), QStringLiteral("Ctrl + M"));
    EXPECT_EQ(library->setting("shortcut.addMarker"), "100:109");
    EXPECT_EQ(hooks, 1) << "Ctrl on its own changed nothing";
    EXPECT_FALSE(opened->session().capturing());
}

// If the capture outlived its page, the m typed into the key field would become addEvent's stroke
// and be taken from addMarker. Hence the test looks at both actions, in the library and on their
// caps.
TEST_F(SettingsDialogTest, LeavingThePageEndsTheCaptureAndTheNextPageKeepsItsKeys) {
    SettingsDialog* opened = open();
    opened->showPage(6);
    click(opened, "shortcut-addEvent");
    ASSERT_EQ(opened->session().capturing(), ShortcutAction::addEvent);
    opened->showPage(5);
    EXPECT_FALSE(opened->session().capturing());
    DsTextField* key = control<DsTextField>(opened, "ably-key");
    key->lineEdit()->setFocus();
    QTest::keyClicks(key->lineEdit(), QStringLiteral("ma"));
    EXPECT_EQ(key->text(), QStringLiteral("ma"));
    EXPECT_EQ(library->setting("shortcut.addEvent"), std::nullopt);
    EXPECT_EQ(library->setting("shortcut.addMarker"), std::nullopt);
    opened->showPage(6);
    EXPECT_EQ(control<ShortcutRow>(opened, "shortcut-addEvent")->capText(), QStringLiteral("E"));
    EXPECT_EQ(control<ShortcutRow>(opened, "shortcut-addMarker")->capText(), QStringLiteral("M"));
}

// E belongs to addEvent by default, so giving it to addMarker takes two writes: first the empty
// text for addEvent, then the stroke for addMarker. The trigger refuses only the second, which
// shows that the first is undone with it.
TEST_F(SettingsDialogTest, AStrokeTakenFromAnotherActionIsStoredForNeitherWhenOneWriteFails) {
    SettingsDialog* opened = open();
    cli("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'shortcut.addMarker' "
        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    opened->showPage(6);
    click(opened, "shortcut-addMarker");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
    EXPECT_EQ(library->setting("shortcut.addEvent"), std::nullopt) << "E stays addEvent's in the library";
    EXPECT_EQ(library->setting("shortcut.addMarker"), std::nullopt);
    EXPECT_EQ(hooks, 0);
    // The message is kept in the session, although the tap and the key press themselves went
    // through normally.
    EXPECT_TRUE(opened->session().failure().has_value());
}

// The same key has two meanings here: the first Escape only ends the capture, and the second, with
// no capture running, closes the dialog.
TEST_F(SettingsDialogTest, EscapeWhileCapturingEndsTheCaptureAndLeavesTheDialogOpen) {
    SettingsDialog* opened = open();
    opened->showPage(6);
    click(opened, "shortcut-addMarker");
    // The focus may be anywhere inside the dialog: a tap on the title bar gives it to the dialog's frame,
    // whose own Escape would close it.
    QTest::mouseClick(dialog->frame(), Qt::LeftButton, {}, QPoint(dialog->frame()->width() / 2, 12));
    // An ASSERT, because the presses below prove something only if the frame itself has the focus.
    ASSERT_EQ(QApplication::focusWidget(), dialog.data());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(opened->session().capturing());
    EXPECT_EQ(control<ShortcutRow>(opened, "shortcut-addMarker")->capText(), QStringLiteral("M"));
    EXPECT_EQ(library->setting("shortcut.addMarker"), std::nullopt);
    EXPECT_EQ(hooks, 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1) << "without a capture Escape closes the dialog";
}

// These keys usually press a button or move the focus in a dialog, so the capture has to get them
// first. Return and Enter have the same cap but different stored texts, so they remain two
// strokes.
TEST_F(SettingsDialogTest, EnterReturnAndTabWhileCapturingAreCaptured) {
    const std::tuple<Qt::Key, const char*, std::string> cases[] = {
        {Qt::Key_Return, "Enter", "000:4294967309"},
        {Qt::Key_Enter, "Enter", "000:8589935117"},
        {Qt::Key_Tab, "Tab", "000:4294967305"},
    };
    SettingsDialog* opened = open();
    opened->showPage(6);
    for (const auto& [key, cap, stored] : cases) {
        SCOPED_TRACE(cap);
        // The same action is captured again in each round, so every stroke replaces the one
        // before.
        click(opened, "shortcut-toStart");
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused, key);
        EXPECT_EQ(control<ShortcutRow>(opened, "shortcut-toStart")->capText(), QString::fromUtf8(cap));
        EXPECT_EQ(library->setting("shortcut.toStart"), stored);
        EXPECT_EQ(QApplication::focusWidget(), focused) << "the focus stays where it was";
        EXPECT_TRUE(dialog->isOpen());
    }
    EXPECT_EQ(closes, 0);
    // One call for each stored stroke; the taps that start the captures change no setting and add
    // none.
    EXPECT_EQ(hooks, 3);
}

TEST_F(SettingsDialogTest, ATappedRouteCellAndSwatchStoreTheirKeysBeforeTheHookRuns) {
    // What the library held for the metronome's route each time the hook ran. Reading it inside
    // the hook shows that the text was stored before the hook was called.
    std::vector<std::optional<std::string>> seenByHook;
    SettingsDialog* opened = SettingsDialog::open(&window, library.get(), *engine, nullptr, [&] {
        seenByHook.push_back(library->setting("route.metronome"));
    });
    dialog = opened->frame();
    opened->showPage(3);
    QApplication::processEvents();

    // Nothing is stored: every source is marked on the main device's first outlet, and tapping there does
    // nothing.
    QWidget* marked = control(opened, "route-metronome-speakers|0|2");
    EXPECT_TRUE(near(pixelAt(grabImage(*marked), QRectF(marked->rect()).center()), QColor(0x70, 0xb7, 0xff)));
    click(opened, "route-metronome-speakers|0|2");
    EXPECT_TRUE(seenByHook.empty());

    // The first real change: the hook already finds the new route in the library.
    click(opened, "route-metronome-interface|2|2");
    EXPECT_EQ(seenByHook, (std::vector<std::optional<std::string>>{"interface|2|2"}));
    // Back on the outlet where the source started, but the route is now stored with its device
    // instead of being left to the default. The audio source was not touched and still has no
    // route of its own.
    click(opened, "route-metronome-speakers|0|2");
    EXPECT_EQ(library->setting("route.metronome"), "speakers|0|2") << "now named explicitly";
    EXPECT_EQ(library->setting("route.audio"), std::nullopt);

    opened->showPage(1);
    click(opened, "lane-colour-audio-ff665f");
    EXPECT_EQ(library->setting("lane_color.audio"), "ff665f");
    click(opened, "lane-colour-events-ffbf47");
    EXPECT_EQ(library->setting("lane_color.events"), "ffbf47") << "the current colour is stored again";
    // Two routes and two colours, each with one call, including the colour that was already in
    // use.
    EXPECT_EQ(seenByHook.size(), 4u);
}

TEST_F(SettingsDialogTest, NoCountInDisablesEverywhereWithoutChangingIt) {
    // Stored before the dialog opens, because the fields are read from the library at that point.
    library->setSetting("count_in_beats", "8");
    library->setSetting("count_in_everywhere", "true");
    SettingsDialog* opened = open();
    opened->showPage(5);
    auto* countIn = control<DsDropDown>(opened, "count-in");
    EXPECT_EQ(countIn->items(),
              (QStringList{QStringLiteral("No count in"), QStringLiteral("4 beats"),
                           QStringLiteral("8 beats"), QStringLiteral("1 2 \u00B7 1 2 3 4")}));
    EXPECT_EQ(countIn->currentIndex(), 2) << "8 reads as eight";
    DsSwitchTile* everywhere = nullptr;
    // The tile is looked up by its visible title, so a change of that wording has to be made here
    // too.
    for (DsSwitchTile* tile : opened->findChildren<DsSwitchTile*>()) {
        if (tile->title() == QStringLiteral("Count in everywhere, not only live")) {
            everywhere = tile;
        }
    }
    ASSERT_NE(everywhere, nullptr);
    EXPECT_TRUE(everywhere->isEnabled());
    EXPECT_TRUE(everywhere->isOn());

    countIn->choose(0);
    EXPECT_EQ(library->setting("count_in_beats"), "0");
    EXPECT_FALSE(everywhere->isEnabled());
    // The tile is disabled by now, so the click must leave the stored true alone.
    QTest::mouseClick(everywhere, Qt::LeftButton, {}, everywhere->rect().center());
    EXPECT_EQ(library->setting("count_in_everywhere"), "true");
    screenshot(QStringLiteral("settings_live_mode_no_count_in"));

    // The last entry is stored by name, not as a number of beats, and makes the tile usable again.
    countIn->choose(3);
    EXPECT_EQ(library->setting("count_in_beats"), "twoThenFour");
    EXPECT_TRUE(everywhere->isEnabled());
    // Only the two choices in the list count; the click on the disabled tile adds nothing.
    EXPECT_EQ(hooks, 2);
}

TEST_F(SettingsDialogTest, TheJumpTargetAndTheCheckRowsStoreTheirKeys) {
    SettingsDialog* opened = open();
    // The dialog opens on its first page, so this control is there without a call to showPage().
    control<DsDropDown>(opened, "jump-target")->choose(0);
    EXPECT_EQ(library->setting("jump_target"), "markers");
    opened->showPage(4);
    for (DsSwitchTile* tile : opened->findChildren<DsSwitchTile*>()) {
        if (tile->title() == QStringLiteral("Follow the playhead")) {
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
            EXPECT_EQ(library->setting("follow_playhead"), "true");
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
            EXPECT_EQ(library->setting("follow_playhead"), "false");
        }
    }
    // One call for the jump target and two for the taps on the tile. This also proves that the
    // tile was found, since the loop above checks nothing when no title matches.
    EXPECT_EQ(hooks, 3);
}

TEST_F(SettingsDialogTest, WithoutASongOrOutputsThePagesSaySo) {
    SettingsDialog* opened = open();
    opened->showPage(2);
    bool noted = false;
    for (QLabel* label : opened->findChildren<QLabel*>()) {
        // Only a visible label counts, so a note on a page that is not showing cannot satisfy the
        // check.
        noted = noted ||
                (label->isVisible() && label->text() == QStringLiteral("Open a song to choose the audio "
                                                                       "and MIDI devices it plays through."));
    }
    EXPECT_TRUE(noted);
    screenshot(QStringLiteral("settings_audio_midi_no_song"));
    // The first dialog is finished before the second one opens on the same window.
    dialog->finish(true);

    auto loop = std::make_unique<test_support::ManualAudioLoop>();
    // This engine is never initialized, so it has no outputs to offer, although the stub has two
    // devices.
    const AudioEngine notStarted([] { return NativeAudio::open(test_support::StubEngine::folder()); },
                                 AudioStore(folder() / "audio"), std::move(loop));
    auto* devicePanel = new QLabel(QStringLiteral("The page's devices"));
    opened = open(library.get(), devicePanel, &notStarted);
    opened->showPage(2);
    EXPECT_TRUE(devicePanel->isVisible());
    opened->showPage(3);
    bool none = false;
    for (QLabel* label : opened->findChildren<QLabel*>()) {
        none = none || (label->isVisible() && label->text().startsWith(QStringLiteral("No outputs to send")));
    }
    EXPECT_TRUE(none);
    // Without outputs there must be no cell either, not even for the speakers that the stub knows.
    EXPECT_EQ(opened->findChild<QWidget*>(QStringLiteral("route-audio-speakers|0|2")), nullptr);
    // Deleted here because the dialog refers to the engine above, which ends with this test's
    // body, before TearDown() runs.
    delete dialog.data();
}

TEST_F(SettingsDialogTest, TheKeyFieldIsMaskedAndTheKeyReachesTheDatabaseOnlyProtected) {
    SettingsDialog* opened = open();
    opened->showPage(5);
    QLineEdit* field = control<DsTextField>(opened, "ably-key")->lineEdit();
    field->setFocus();
    // Made of three distinct parts, so that the search below can look for each on its own and also
    // notice a key that was stored in pieces.
    const QString key = QStringLiteral("appQ7.keyZ9:s3cr3tW0rd");
    QTest::keyClicks(field, QStringLiteral("  ") + key + QStringLiteral("  "));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(field->displayText().contains(QStringLiteral("s3cr")));
    // Reading through the library gives the plain key back, so the protection applies to the files
    // and not to callers of setting().
    EXPECT_EQ(library->setting("ably_key"), key.toStdString()) << "stored without the blanks";
    screenshot(QStringLiteral("settings_live_mode_key"));

    // The library is closed before its files are read.
    library.reset();
    // SQLite can keep recent writes in the -wal file before they reach the main one, so searching
    // only the main file could miss the key.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string bytes = bytesOf(database().string() + suffix);
        for (const char* part : {"s3cr3tW0rd", "appQ7", "keyZ9"}) {
            EXPECT_EQ(bytes.find(part), std::string::npos) << part << " in library.sqlite3" << suffix;
        }
    }
}

TEST_F(SettingsDialogTest, AStoreThatFailsShowsTheMessageAndTheDialogStaysOpen) {
    SettingsDialog* opened = open();
    // Without a WHEN clause the trigger refuses every new setting, whichever control is used.
    cli("CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    opened->showPage(1);
    click(opened, "lane-colour-audio-ff665f");
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(hooks, 0);
    bool shown = false;
    for (QLabel* label : opened->findChildren<QLabel*>()) {
        shown = shown ||
                (label->isVisible() &&
                 label->text().startsWith(QStringLiteral("Could not save your changes: SqliteException(")) &&
                 label->text().endsWith(QStringLiteral("disk says no")));
    }
    EXPECT_TRUE(shown);
    screenshot(QStringLiteral("settings_save_failed"));
}

// The dialog gets no library at all, while the fixture's own stays open on the same database, so
// that the last check can count its rows.
TEST_F(SettingsDialogTest, WithoutALibraryEveryControlWorksAndNothingIsStored) {
    SettingsDialog* opened = open(nullptr);
    opened->showPage(6);
    click(opened, "shortcut-addEvent");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    EXPECT_EQ(control<ShortcutRow>(opened, "shortcut-addEvent")->capText(), QStringLiteral("M"));
    // M was addMarker's default. The capture moved it to addEvent in the fields alone, and the cap
    // shows that at once.
    EXPECT_EQ(control<ShortcutRow>(opened, "shortcut-addMarker")->capText(), QStringLiteral("None"));
    opened->showPage(3);
    click(opened, "route-audio-interface|4|1");
    // One call for the stroke, although it changed two actions, and one for the route.
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(cli("SELECT count(*) FROM settings;"), "0\n");
}

TEST_F(SettingsDialogTest, EveryPageWithTwoOutputs) {
    // Stored before opening, so that the screenshots show pages with values other than the
    // defaults.
    library->setSetting("route.backing", "interface|2|2");
    library->setSetting("lane_color.backing", "b28cff");
    library->setSetting("snap_to_grid", "true");
    library->setSetting("shortcut.addSection", "");
    auto* devicePanel = new QLabel(QStringLiteral("(the open page's device panel)"));
    SettingsDialog* opened = open(library.get(), devicePanel);
    EXPECT_EQ(opened->page(), 0);
    // Both lists of names follow the order of the pages and need an entry for each page up to
    // kPageCount.
    const char* const names[] = {"general",       "user_interface", "audio_midi", "routing",
                                 "accessibility", "live_mode",      "shortcuts"};
    for (int page = 0; page < SettingsDialog::kPageCount; ++page) {
        SCOPED_TRACE(names[page]);
        const QString titles[] = {QStringLiteral("General"),       QStringLiteral("User Interface"),
                                  QStringLiteral("Audio/MIDI"),    QStringLiteral("Routing"),
                                  QStringLiteral("Accessibility"), QStringLiteral("Live mode"),
                                  QStringLiteral("Shortcuts")};
        QWidget* entry = opened->findChild<QWidget*>(titles[page]);
        ASSERT_NE(entry, nullptr);
        // Goes through the navigation entry instead of showPage(), so the entries themselves are
        // tested. The first round saves its picture as settings_page_0_general.
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        EXPECT_EQ(opened->page(), page);
        screenshot(QStringLiteral("settings_page_%1_%2").arg(page).arg(QString::fromUtf8(names[page])));
    }
    // The moved backing track is marked where it was sent, in its own colour; the others on the main output.
    QWidget* backing = control(opened, "route-backing-interface|2|2");
    EXPECT_TRUE(
        near(pixelAt(grabImage(*backing), QRectF(backing->rect()).center()), QColor(0xb2, 0x8c, 0xff)));
    // Nothing is stored for this source, so its mark belongs on the main device's first outlet.
    QWidget* cues = control(opened, "route-audio-speakers|0|2");
    EXPECT_TRUE(near(pixelAt(grabImage(*cues), QRectF(cues->rect()).center()), QColor(0x83, 0xd1, 0x7e)));
}

} // namespace
} // namespace vensara
