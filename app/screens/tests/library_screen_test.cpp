// The library screen as the user meets it, on the offscreen platform: a real library file, the real engine
// controller over the engine on miniaudio's null back end (its input records silence in real time), the MIDI
// output over a scripted MIDI system, the real name dialogs, and file dialogs that answer with paths the test
// chooses.
#include "audio_engine.h"
#include "collection_tile.h"
#include "collections_grid.h"
#include "current_strip.h"
#include "ds_button.h"
#include "ds_dialog.h"
#include "ds_form_fields.h"
#include "ds_tooltip.h"
#include "elided_text.h"
#include "fake_midi_system.h"
#include "library_fixture.h"
#include "library_notices.h"
#include "library_screen.h"
#include "library_store.h"
#include "library_top_bar.h"
#include "library_view.h"
#include "midi_output.h"
#include "native_audio.h"
#include "options_menu_button.h"
#include "outlined_button.h"
#include "page_audio.h"
#include "page_document.h"
#include "page_screen.h"
#include "page_top_bar.h"
#include "progress_spinner.h"
#include "qt_library_dialogs.h"
#include "run_until.h"
#include "settings_dialog.h"
#include "song_list.h"
#include "song_package.h"
#include "song_row.h"
#include "songs_pane.h"
#include "timeline_page.h"
#include "transport.h"
#include "windows_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::runUntil;

// The real name and delete dialogs; the file dialogs answer with the next queued path.
class ChosenFiles final : public LibraryDialogs {
public:
    // Keeps a reference to the test's queue, so paths added after the screen has made its dialogs
    // are still found.
    explicit ChosenFiles(QWidget* over, std::deque<std::filesystem::path>& paths)
        : m_real(over)
        , m_paths(paths) {}

    void askName(const std::string& title, const std::string& initial,
                 std::function<void(std::optional<std::string>)> done) override {
        m_real.askName(title, initial, std::move(done));
    }
    void confirmDelete(const std::string& title, const std::string& text,
                       std::function<void(bool)> done) override {
        m_real.confirmDelete(title, text, std::move(done));
    }
    // Answers before it returns, so the test must queue the path before it clicks the button that
    // leads here.
    void saveLocation(const std::string&,
                      std::function<void(std::optional<std::filesystem::path>)> done) override {
        done(next());
    }
    void openPackage(std::function<void(std::optional<std::filesystem::path>)> done) override {
        done(next());
    }

private:
    // Each path is used once. An empty queue answers nullopt, meaning that no file was chosen.
    std::optional<std::filesystem::path> next() {
        if (m_paths.empty()) {
            return std::nullopt;
        }
        std::filesystem::path path = m_paths.front();
        m_paths.pop_front();
        return path;
    }

    QtLibraryDialogs m_real;
    std::deque<std::filesystem::path>& m_paths;
};

// Holds what the screen's services work on and tracks their end. The screen owns the engine and
// the MIDI output; the fixture keeps plain pointers to them and counts the living engines, so a
// test can see when the shut-down is over.
class LibraryScreenTest : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        // Made here and not as a plain member, because folder() has to be set up first.
        audioStore.emplace(folder() / "support");
    }

    void TearDown() override {
        // The screen goes first to start the shut-down of its services. The audio store and the
        // folder must stay until the engine has gone, so the base class cleans up last.
        screen.reset();
        // The services' shut-down runs on after the screen: the MIDI output closes, then the engine goes.
        EXPECT_TRUE(runUntil([&] { return enginesAlive == 0; }, 10s)) << "the services did not shut down";
        LibraryFolder::TearDown();
    }

    // The factories capture the fixture and run when the screen calls them, so the engine and MIDI
    // pointers stay null until then.
    LibraryServices services() {
        return {.openStore = [this] { return LibraryStore::openFile(database()); },
                .makeEngine =
                    [this] {
                        auto engine = std::make_unique<AudioEngine>(
                            [] { return NativeAudio::open(VENSARA_NULL_ENGINE_FOLDER); }, *audioStore,
                            makeQtAudioLoop());
                        // Counted up at the making and down by the destroyed signal, so zero means
                        // that no engine made here is left.
                        ++enginesAlive;
                        engineMade = engine.get();
                        QObject::connect(engine.get(), &QObject::destroyed, [this] { --enginesAlive; });
                        return engine;
                    },
                .makeMidi =
                    [this] {
                        auto made = std::make_unique<MidiOutput>(fake->factory(), MidiWorkerTimeouts{});
                        midi = made.get();
                        return made;
                    },
                .makeDialogs = [this](QWidget* over) { return std::make_unique<ChosenFiles>(over, chosen); },
                .audioStore = *audioStore};
    }

    // Shows the screen and waits for the store, which opens in the background. The asserts here
    // end this function and not the test that called it.
    void open(QSize size = {1280, 720}) {
        screen = std::make_unique<LibraryScreen>(services());
        screen->setObjectName(fullscreen::kHostWindowClass);
        screen->resize(size);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        settle();
        ASSERT_TRUE(runUntil([&] { return !screen->state().opening(); }, 10s)) << "the store did not open";
        // The first settle() drew the window while the store may still have been opening; this one
        // brings the view up to the opened library.
        settle();
    }

    // Delivers waiting events, rebuilds the view from the state without waiting for its own turn,
    // then delivers the events that the rebuild posted. Checks on tiles, rows and labels need this
    // after a change.
    void settle() {
        QApplication::processEvents();
        screen->rebuildNow();
        QApplication::processEvents();
    }

    void click(QWidget* control) {
        // The lookups below return null for a missing control, so a wrong name fails here and not
        // with a crash.
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        settle();
    }

    // Looks for an open dialog, since a closed one can still be among the screen's children.
    DsDialog* openDialog() const {
        for (DsDialog* dialog : screen->findChildren<DsDialog*>()) {
            if (dialog->isOpen()) {
                return dialog;
            }
        }
        return nullptr;
    }

    // Types into the open name dialog and presses Enter.
    void answerName(const QString& name) {
        DsDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        QLineEdit* edit = dialog->findChild<DsTextField*>()->lineEdit();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }

    // Null when no tile has this name. A test looks a tile up after settle(), when the grid
    // matches the state.
    CollectionTile* tileNamed(const QString& name) const {
        for (CollectionTile* tile : screen->view().collectionsGrid()->tiles()) {
            if (tile->name() == name) {
                return tile;
            }
        }
        return nullptr;
    }

    // Searches the rows of the collection that is shown, so that collection has to be opened
    // first.
    SongRow* rowNamed(const QString& name) const {
        for (SongRow* row : screen->view().songsPane()->list()->rows()) {
            if (row->name() == name) {
                return row;
            }
        }
        return nullptr;
    }

    // Opens the screen over a library whose one collection, "Friday set", holds the songs, and then the first
    // song's page.
    std::vector<Song> openFirstOf(const std::vector<std::string>& songs) {
        std::vector<Song> made;
        {
            // The inner block closes this store before the screen opens the same file.
            LibraryStore library = LibraryStore::openFile(database());
            const std::string set = library.createSetlist("Friday set");
            for (const std::string& name : songs) {
                made.push_back(library.createSong(set, name));
            }
        }
        open();
        click(tileNamed(QStringLiteral("Friday set")));
        // Needs at least one name, as the first is the one opened. The songs come back in the
        // order given, so at(1) is the second.
        click(rowNamed(QString::fromStdString(songs.front())));
        return made;
    }

    // The page of the loaded song has its engine and is no longer busy.
    bool pageReady() {
        // Checks for a page first, since there is none until a song is opened. False after ten
        // seconds, which the tests assert on.
        return runUntil([&] { return screen->page() != nullptr && !screen->page()->busy(); }, 10s);
    }

    // A DsButton shows its tip through a control of its own, so QWidget's toolTip() is not asked.
    // A button without one gives an empty text.
    static std::string tooltipOf(const DsButton* button) {
        return button->toolTipControl() != nullptr ? button->toolTipControl()->text().toStdString() : "";
    }

    // Empty while no notice is shown, which lets a test wait for one to appear.
    std::string notice() const { return screen->notices().text().toStdString(); }

    std::optional<AudioStore> audioStore;
    std::shared_ptr<test_support::FakeMidi> fake = std::make_shared<test_support::FakeMidi>();
    // Declared before the screen, so the queue outlives the dialogs that refer to it.
    std::deque<std::filesystem::path> chosen;
    std::unique_ptr<LibraryScreen> screen;
    int enginesAlive = 0;
    // The screen's services, while they live.
    AudioEngine* engineMade = nullptr;
    // Valid only until the screen's services have been shut down, like the engine pointer above.
    MidiOutput* midi = nullptr;
};

TEST_F(LibraryScreenTest, ACollectionMadeThroughTheNameDialogShowsItsTileAndIsStored) {
    open();
    EXPECT_EQ(screen->view().content(), LibraryView::Content::collections);
    click(screen->view().collectionsGrid()->createTile());
    DsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    DsTextField* field = dialog->findChild<DsTextField*>();
    // Spaces alone count as no name: Enter leaves the dialog open with an error at the field.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("   "));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(openDialog(), dialog) << "a blank name keeps the dialog open";
    EXPECT_EQ(field->error(), QStringLiteral("Enter a name"));

    // The spaces are still in the field and answerName() adds to what is there.
    field->lineEdit()->clear();
    answerName(QStringLiteral("Friday set"));
    EXPECT_EQ(openDialog(), nullptr);
    ASSERT_NE(tileNamed(QStringLiteral("Friday set")), nullptr);
    EXPECT_EQ(tileNamed(QStringLiteral("Friday set"))->countText(), QStringLiteral("0 SONGS  ·  0:00"));
    // Read from the file itself, so the collection is known to be stored and not just drawn.
    EXPECT_EQ(cli("SELECT name FROM setlists;"), "Friday set\n");
}

TEST_F(LibraryScreenTest, ANewSongOpensItsPageAndBackShowsTheStripWithItsName) {
    {
        LibraryStore library = LibraryStore::openFile(database());
        library.createSetlist("Friday set");
    }
    open();
    click(tileNamed(QStringLiteral("Friday set")));
    ASSERT_EQ(screen->view().content(), LibraryView::Content::songs);
    // Naming the song is enough to open it: the page appears without a click on a row.
    click(screen->view().songsPane()->addButton());
    answerName(QStringLiteral("Night Drive"));
    ASSERT_NE(screen->page(), nullptr);
    EXPECT_TRUE(screen->page()->isVisible());
    EXPECT_FALSE(screen->view().isVisible());
    ASSERT_TRUE(pageReady());

    click(screen->page()->screen().topBar()->backButton());
    EXPECT_TRUE(screen->view().isVisible());
    ASSERT_NE(screen->page(), nullptr) << "the page stays loaded behind the library";
    CurrentStrip* strip = screen->view().strip();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->nameLabel()->text(), QStringLiteral("Night Drive"));
    ASSERT_NE(rowNamed(QStringLiteral("Night Drive")), nullptr);

    // The strip leads back to the page that stayed loaded; the song is not chosen again from the
    // list.
    click(strip->returnButton());
    EXPECT_TRUE(screen->page()->isVisible());
}

TEST_F(LibraryScreenTest, AnotherSongIsRefusedWhileTheLoadedOnePlaysAndOpensOnceThePageIsPaused) {
    openFirstOf({"Opener", "Closer"});
    ASSERT_TRUE(pageReady());
    TimelinePage* first = screen->page();
    click(screen->page()->screen().topBar()->backButton());
    // The strip works the loaded page from the library. Playing begins some time after the click,
    // so the test waits for it.
    click(screen->view().strip()->playButton());
    ASSERT_TRUE(runUntil([&] { return first->playing(); }, 5s));
    settle();
    EXPECT_EQ(tooltipOf(screen->view().strip()->playButton()), "Pause");

    // The refusal keeps both the page and the library in view, so the user can pause from the
    // strip and try again.
    click(rowNamed(QStringLiteral("Closer")));
    EXPECT_EQ(notice(), "Pause or stop the current song before opening another.");
    EXPECT_EQ(screen->page(), first);
    EXPECT_TRUE(screen->view().isVisible());

    // The same button now pauses, and the page reports it as soon as the click has been handled.
    click(screen->view().strip()->playButton());
    EXPECT_FALSE(first->playing());
    click(rowNamed(QStringLiteral("Closer")));
    ASSERT_NE(screen->page(), nullptr);
    EXPECT_NE(screen->page(), first);
    EXPECT_EQ(screen->page()->state().contract().song.name, "Closer");
}

TEST_F(LibraryScreenTest, APackageIsImportedIntoTheShownCollectionAndExportedAgain) {
    const std::filesystem::path package = folder() / "made.vnt";
    {
        // A package of another library's song, made by the package functions.
        LibraryStore other = LibraryStore::openFile(folder() / "other.sqlite3");
        // A separate library file, so the song reaches the shown collection by way of the package
        // alone.
        const Song song = other.createSong(other.createSetlist("Elsewhere"), "Intro Song");
        packSong(other.song(song.id), *audioStore, package);
        LibraryStore library = LibraryStore::openFile(database());
        library.createSetlist("Friday set");
    }
    open();
    click(tileNamed(QStringLiteral("Friday set")));
    // Queued before the click because the file dialog answers at once.
    chosen.push_back(package);
    click(screen->view().songsPane()->importButton());
    // Packages are read and written on a worker thread.
    EXPECT_TRUE(runUntil([&] { return !notice().empty(); }, 10s));
    EXPECT_EQ(notice(), "Imported “Intro Song”.");
    settle();
    ASSERT_NE(rowNamed(QStringLiteral("Intro Song")), nullptr);

    const std::filesystem::path exported = folder() / "again.vnt";
    chosen.push_back(exported);
    OptionsMenuButton* menu = rowNamed(QStringLiteral("Intro Song"))->menuButton();
    click(menu);
    ASSERT_NE(menu->openMenu(), nullptr);
    QAction* exportItem = menu->openMenu()->actions().at(1);
    // The item is taken by its position, so its text is checked before it is triggered.
    EXPECT_EQ(exportItem->text(), QStringLiteral("Export song…"));
    exportItem->trigger();
    // Triggering the action directly does not close the menu as a click on the item would.
    menu->openMenu()->close();
    EXPECT_TRUE(runUntil([&] { return notice() != "Imported “Intro Song”."; }, 10s));
    // The song was made with no recordings, hence the count of 0.
    EXPECT_EQ(notice(), "Exported “Intro Song” with 0 audio files.");
    EXPECT_TRUE(std::filesystem::is_regular_file(exported));
}

TEST_F(LibraryScreenTest, ClosingTheWindowFilesTheRunningTakeAndClosesTheMidiOutputFirst) {
    openFirstOf({"Take song"});
    ASSERT_TRUE(pageReady());
    TimelinePage* page = screen->page();
    const std::string laneId = page->state().document().audioLaneFor("audio-1");
    // The task is kept and not awaited; the page's flags below tell how far the recording has
    // come.
    [[maybe_unused]] QCoro::Task<> recording = page->state().audio().toggleRecord(laneId);
    // Recording and no longer busy means that the take has started and is running. On a timeout
    // the page's status text is printed as the reason.
    ASSERT_TRUE(runUntil([&] { return page->recording() && !page->recordBusy(); }, 5s))
        << page->state().fields().console.statusText();
    // The condition is never met, so this lets the event loop run for the whole 400 ms and gives
    // the take some length.
    runUntil([] { return false; }, 400ms);

    // False means the close was turned down for now. The screen closes itself later, with no
    // second request from the test.
    EXPECT_FALSE(screen->close()) << "the close waits for the take";
    ASSERT_TRUE(runUntil([&] { return !screen->isVisible(); }, 10s));
    // Once the window has gone, the take must already be in the library as its one audio cue.
    EXPECT_EQ(cli("SELECT count(*) FROM cues WHERE json_extract(data, '$.kind') = 'audio';"), "1\n");
}

TEST_F(LibraryScreenTest, AFirstCloseWithNothingOpenedClosesTheWindowOnTheNextTurn) {
    open();
    // Even with no take to wait for, the first request is turned down and the window closes by
    // itself from the event loop.
    EXPECT_FALSE(screen->close());
    EXPECT_TRUE(screen->isVisible()) << "the request in hand is answered before the window closes";
    EXPECT_TRUE(runUntil([&] { return !screen->isVisible(); }, 5s));
}

TEST_F(LibraryScreenTest, TheStoreClosesAtOnceAndTheEngineOnlyOnceTheMidiOutputHasGone) {
    openFirstOf({"Opener"});
    ASSERT_TRUE(pageReady());
    ASSERT_NE(midi, nullptr);
    ASSERT_NE(engineMade, nullptr);
    // The MIDI worker starts with its first request, and is held in making its system: the output's disposal
    // cannot finish meanwhile.
    fake->hold("make");
    // Kept in a variable and not awaited, because it cannot finish before the release below.
    QCoro::Task<std::vector<MidiEndpointInfo>> listing = midi->devices();
    // The screen may be destroyed only once the worker is at the hold; otherwise the MIDI output
    // could finish early and the order would not be tested.
    ASSERT_TRUE(runUntil([&] { return fake->waiting(); }, 5s));

    screen.reset();
    // The store's last connection takes its write-ahead log with it.
    EXPECT_FALSE(std::filesystem::exists(database().string() + "-wal")) << "the store is still open";
    // Gives the event loop time in which an engine that did not wait for the MIDI output would be
    // destroyed.
    runUntil([] { return false; }, 300ms);
    // An assert and not an expectation, because the next line follows a pointer that is valid only
    // while the engine lives.
    ASSERT_EQ(enginesAlive, 1);
    EXPECT_TRUE(engineMade->hasNative()) << "the engine closed while the MIDI output was still open";

    // The worker can now finish making its system, the output can close, and the engine goes after
    // it.
    fake->release();
    EXPECT_TRUE(runUntil([&] { return enginesAlive == 0; }, 10s));
}

TEST_F(LibraryScreenTest, OpeningAnotherSongStoresTheLoadedPagesWorkingCopyFirst) {
    const Song closer = openFirstOf({"Opener", "Closer"}).at(1);
    ASSERT_TRUE(pageReady());
    // A change the page keeps in its working copy until it is stored, as while the click's volume is dragged.
    screen->page()->state().fields().metronomeVolume = 0.25;
    // Opened through the state because the page covers the library and its rows cannot be clicked.
    screen->state().openSong(closer);
    settle();
    ASSERT_EQ(screen->page()->state().contract().song.name, "Closer");
    // The row is that of the song just left, so the value can have come only from storing its page
    // during the change. 0.25 is exact in binary and reads back as the same text.
    EXPECT_EQ(cli("SELECT metronome_volume FROM songs WHERE name = 'Opener';"), "0.25\n");
}

TEST_F(LibraryScreenTest, F11AndBackRequestsActOnTheLibraryOnlyWhileNoDialogIsOpen) {
    {
        LibraryStore library = LibraryStore::openFile(database());
        library.createSetlist("Friday set");
    }
    open();
    click(tileNamed(QStringLiteral("Friday set")));
    // Alt+Left is the request to go back, here from the songs of a collection to the collections.
    QTest::keyClick(screen.get(), Qt::Key_Left, Qt::AltModifier);
    settle();
    EXPECT_EQ(screen->view().content(), LibraryView::Content::collections);

    QTest::keyClick(screen.get(), Qt::Key_F11);
    settle();
    EXPECT_TRUE(fullscreen::WindowsWindow::isFullscreen());
    EXPECT_EQ(tooltipOf(screen->view().topBar()->fullscreenButton()), "Leave fullscreen (F11)");

    click(screen->view().collectionsGrid()->createTile());
    ASSERT_NE(openDialog(), nullptr);
    // Sent to the dialog's text field, where the focus is while the user types a name.
    QTest::keyClick(openDialog()->findChild<DsTextField*>()->lineEdit(), Qt::Key_F11);
    settle();
    EXPECT_TRUE(fullscreen::WindowsWindow::isFullscreen()) << "the dialog keeps F11";
    // Escape closes the dialog, after which F11 reaches the library again and leaves fullscreen.
    QTest::keyClick(openDialog()->findChild<DsTextField*>()->lineEdit(), Qt::Key_Escape);
    settle();
    QTest::keyClick(screen.get(), Qt::Key_F11);
    settle();
    EXPECT_FALSE(fullscreen::WindowsWindow::isFullscreen());
}

// The library's settings button opens the settings dialog over the store, without a page to lend its devices.
TEST_F(LibraryScreenTest, TheSettingsButtonOpensTheSettingsDialogOverTheLibrary) {
    open();
    click(screen->view().topBar()->settingsButton());
    // The dialog's class declares no meta-object of its own, so qobject_cast cannot tell it.
    const QList<QWidget*> widgets = screen->findChildren<QWidget*>();
    EXPECT_TRUE(std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
        return dynamic_cast<SettingsDialog*>(widget) != nullptr;
    }));
    // The search above tells the kind of dialog; this tells that one is open.
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(screen->page(), nullptr) << "opening the settings loads no song";
}

TEST_F(LibraryScreenTest, ALibraryThatCannotOpenShowsTheErrorAndRetryOpensIt) {
    // A folder at the path of the database file makes the opening fail.
    std::filesystem::create_directories(database());
    open();
    ASSERT_EQ(screen->view().content(), LibraryView::Content::loadError);
    // Only the fixed beginning is compared, as the cause that follows depends on what failed.
    EXPECT_TRUE(
        screen->view().errorText()->text().startsWith(QStringLiteral("Could not open the local library. ")));
    // With the folder out of the way, the retry can make a new library at the same path.
    std::filesystem::remove_all(database());
    click(screen->view().retryButton());
    ASSERT_TRUE(runUntil([&] { return !screen->state().opening(); }, 10s));
    settle();
    EXPECT_EQ(screen->view().content(), LibraryView::Content::collections);
}

// The window shows before the store opens: the progress indicator until then, then the library.
TEST_F(LibraryScreenTest, ASlowStoreShowsTheProgressIndicatorUntilItOpens) {
    // Holds the opener until the test sets the value. The store must therefore open on another
    // thread than this one, or the test could not reach set_value().
    std::promise<void> opening;
    LibraryServices slow = services();
    // The opener is a copyable function object and a std::future cannot be copied, so the lambda
    // holds a shared one.
    slow.openStore = [this, released = opening.get_future().share()] {
        released.wait();
        return LibraryStore::openFile(database());
    };
    // Made by hand because open() waits until the store has opened, which is the moment this test
    // has to look before.
    screen = std::make_unique<LibraryScreen>(std::move(slow));
    screen->resize(1280, 720);
    screen->show();
    settle();
    EXPECT_EQ(screen->view().content(), LibraryView::Content::loading);
    EXPECT_TRUE(screen->view().spinner()->isVisible());
    // Has to come before the end of the test, as the opener's thread waits for it.
    opening.set_value();
    ASSERT_TRUE(runUntil([&] { return !screen->state().opening(); }, 10s));
    settle();
    EXPECT_EQ(screen->view().content(), LibraryView::Content::collections);
    EXPECT_FALSE(screen->view().spinner()->isVisible());
}

// The first start after an upgrade copies the whole earlier folder, audio and all, before the store opens.
TEST_F(LibraryScreenTest, MovingHouseShowsTheWindowAtOnceAndTheLibraryWhenTheCopyEnds) {
    const std::filesystem::path data = folder() / "data"; // the user's data folder in this test
    const std::filesystem::path earlier = data / "ov.lunt" / "vensara";
    std::filesystem::create_directories(earlier / "audio");
    // The store is a temporary and closes at the end of this statement, so the earlier library is
    // complete on disk before the move begins.
    LibraryStore::openFile(earlier / LibraryStore::kFileName).createSetlist("Earlier set");
    const std::string megabyte(1 << 20, 'a');
    // Five files of 100 blocks of 1 << 20 bytes each make 500 MiB, enough for the copy to be still
    // running when the first frame is checked.
    for (int file = 0; file < 5; ++file) {
        std::ofstream out(earlier / "audio" / ("clip-" + std::to_string(file) + ".bin"), std::ios::binary);
        for (int i = 0; i < 100; ++i) {
            out.write(megabyte.data(), static_cast<std::streamsize>(megabyte.size()));
        }
    }
    LibraryServices moving = services();
    // open() finds the library's place by itself and does the move; openFile() with a given path
    // would skip what is tested here.
    moving.openStore = [] { return LibraryStore::open(); };
    const auto began = std::chrono::steady_clock::now();
    screen = std::make_unique<LibraryScreen>(std::move(moving));
    screen->resize(1280, 720);
    screen->show();
    settle();
    const auto shownMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
            .count();
    // Recorded in the test's report and not compared with a limit, as the time depends on the
    // machine.
    RecordProperty("window_shown_after_ms", std::to_string(shownMs));
    EXPECT_TRUE(screen->state().opening()) << "the copy of 500 MB was over before the first frame";
    EXPECT_EQ(screen->view().content(), LibraryView::Content::loading);

    // A longer limit than elsewhere, since the opening includes the whole copy.
    ASSERT_TRUE(runUntil([&] { return !screen->state().opening(); }, 120s));
    settle();
    EXPECT_EQ(screen->view().content(), LibraryView::Content::collections)
        << screen->view().errorText()->text().toStdString();
    EXPECT_NE(tileNamed("Earlier set"), nullptr);
    // The last file written has its full size in the new folder: 100u << 20 is 104,857,600 bytes,
    // the same as its 100 blocks.
    EXPECT_EQ(std::filesystem::file_size(data / "ov.vensara" / "Vensara" / "audio" / "clip-4.bin"),
              100u << 20);
}

} // namespace
} // namespace vensara
