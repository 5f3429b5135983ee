// The assembled page end to end: the real engine controller starting the engine on a JACK server's dummy
// driver, the MIDI output through JACK to the test peer, and a song of a real library file played by the
// Space key.
#include "timeline_page.h"

#include "audio_engine.h"
#include "ds_displays.h"
#include "jack_peer.h"
#include "library_fixture.h"
#include "library_store.h"
#include "midi_output.h"
#include "page_screen.h"
#include "page_transport_bar.h"
#include "run_until.h"
#include "show_sync.h"
#include "task_result.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::follow;
using test_support::JackPeer;
using test_support::runUntil;

// With kBeatMs the song lasts 6 * 500 + 1000 = 4000 ms, which fits well inside the 10 s the test
// waits for its end.
constexpr int kNotes = 6;
constexpr Ms kBeatMs = 500;

// The page is handed the engine by reference and the library and the MIDI output as plain
// pointers, so this fixture owns all three and must keep them alive for as long as the page lives.
class TimelinePageJack : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        std::string failure;
        // Without a server the test is skipped, not failed. GoogleTest still calls TearDown then,
        // with every pointer below still null.
        peer = JackPeer::start(failure);
        if (!peer) {
            GTEST_SKIP() << "A JACK server on its dummy driver could not be started: " << failure;
        }
        // The engine is only built here. The test waits for it to become ready once the page is
        // open.
        engine = std::make_unique<AudioEngine>([] { return NativeAudio::open(VENSARA_JACK_ENGINE_FOLDER); },
                                               AudioStore(folder() / "audio"), makeQtAudioLoop());
        midi = std::make_unique<MidiOutput>();
        library.emplace(LibraryStore::openFile(database()));
        const Song created = library->createSong(library->createSetlist("Friday set"), "Night Drive");
        library->saveSong(
            created.copyWith({.duration = kNotes * kBeatMs + 1000,
                              .cues = CueList(test_support::notesOnEveryBeat(kNotes, kBeatMs))}));
        // Read back from the library, so the page gets the song as it was stored.
        song = library->song(created.id);
    }

    // The page goes first because it refers to everything else. The devices are closed while both
    // owners still exist and the server still runs, and the library outlives the page that points
    // to it.
    void TearDown() override {
        page.reset();
        EXPECT_TRUE(test_support::closeDevices(midi.get(), engine.get()));
        midi.reset();
        engine.reset();
        peer.reset();
        library.reset();
        LibraryFolder::TearDown();
    }

    // Waits up to 10 s for the task and fails with its message if it ended in failure. A failed
    // ASSERT returns from this helper only, so the calling test goes on to its own next check.
    template <typename T> void await(QCoro::Task<T> task) {
        const auto result = follow(std::move(task));
        ASSERT_TRUE(runUntil([&] { return result->done; }, 10s));
        ASSERT_FALSE(result->failure) << *result->failure;
    }

    std::unique_ptr<JackPeer> peer;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<MidiOutput> midi;
    std::optional<LibraryStore> library;
    Song song;
    std::unique_ptr<TimelinePage> page;
};

TEST_F(TimelinePageJack, SpacePlaysTheSongsMidiToThePeerAndThePositionRuns) {
    page = std::make_unique<TimelinePage>(
        PageContract{.library = &*library, .song = song, .backLabel = "Friday set"}, *engine, midi.get());
    page->resize(1400, 800);
    page->show();
    QApplication::setActiveWindow(page.get());
    // Both conditions are needed: a ready engine does not yet mean that the page has finished its
    // own loading.
    ASSERT_TRUE(runUntil([&] { return engine->ready() && !page->busy(); }, 10s))
        << engine->lastError().value_or("still starting");

    // The peer's port as the page lists it, chosen as the user chooses it in the device panel.
    ASSERT_TRUE(test_support::listedPort(*midi, peer->receiverPort()))
        << peer->receiverPort() << " was never listed";
    // The check above asked the MIDI output itself. The page keeps its own list, which is
    // refreshed before it is searched.
    await(page->devices().refresh());
    std::optional<std::string> receiver;
    for (const MidiEndpointInfo& port : page->devices().midiOutputs()) {
        if (port.name == peer->receiverPort()) {
            receiver = port.id;
        }
    }
    ASSERT_TRUE(receiver) << "the page's list lacks " << peer->receiverPort();
    await(page->devices().chooseDevice(receiver));
    // With nothing chosen, the empty stand-by value has no name and the comparison fails instead
    // of reading an empty optional.
    ASSERT_EQ(page->devices().chosenOutput().value_or(MidiEndpointInfo{}).name, peer->receiverPort());
    ASSERT_TRUE(peer->waitUntilConnected(5s));

    DsLcd& display = *page->screen().transportBar()->display();
    EXPECT_EQ(display.mainText().toStdString(), timecode(0));
    QTest::keyClick(page->windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return page->playing(); }, 5s)) << page->state().fields().console.statusText();
    EXPECT_TRUE(runUntil([&] { return display.mainText() > QString::fromStdString(timecode(kBeatMs)); }, 5s))
        << "the display stayed at " << display.mainText().toStdString();

    // The transport hands out the cues on the page's event loop, which must run meanwhile.
    ASSERT_TRUE(runUntil([&] { return !page->playing(); }, 10s)) << "the song did not end";
    runUntil([] { return false; }, 300ms); // the last notes reach the peer and the page draws the end
    EXPECT_EQ(display.mainText().toStdString(), timecode(song.duration));
    std::vector<std::vector<std::uint8_t>> notes;
    for (const test_support::ReceivedMessage& message : peer->received()) {
        // The upper four bits tell the kind of message and the lower four the channel: 0x93 & 0xF0
        // is 0x90, a note-on, while a note-off such as 0x80 is left out.
        if ((message.bytes[0] & 0xF0) == 0x90) {
            notes.push_back(message.bytes);
        }
    }
    std::vector<std::vector<std::uint8_t>> expected;
    for (int i = 0; i < kNotes; ++i) {
        expected.push_back({0x90, static_cast<std::uint8_t>(24 + i), 100});
    }
    // Comparing whole lists catches a lost, doubled or reordered note at once: pitches 24 to 29,
    // in that order, each with velocity 100.
    EXPECT_EQ(notes, expected);
}

} // namespace
} // namespace vensara
