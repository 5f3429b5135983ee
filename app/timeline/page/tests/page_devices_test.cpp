/*
 * Runs the page's device choices against a scripted MIDI system, with time moved by hand.
 * Refreshes and choices are coroutine tasks: a test starts one, turns the event loop until it is
 * done and then reads the lists, the chosen port and the recorded hook calls. Holding a fake
 * native call freezes a listing half way, which is how overlaps, timeouts and a page that goes
 * away too early are produced. The audio engine is shared by the pages a test makes, and its
 * change signal is counted apart from the page's own.
 */
#include "page_devices.h"

#include "audio_engine.h"
#include "fake_midi_system.h"
#include "library_fixture.h"
#include "library_store.h"
#include "manual_audio_loop.h"
#include "manual_clock.h"
#include "midi_output.h"
#include "run_until.h"
#include "task_result.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::FakeMidi;
using test_support::follow;
using test_support::runUntil;
using Ports = std::vector<MidiEndpointInfo>;
using Texts = std::vector<std::string>;

const std::string kGone = "MIDI output disconnected. Timeline continues.";

// The page's devices over the MIDI output on a scripted MIDI system, a controller that never starts (the
// audio choices that need a ready one are the device panel's tests) and a manual clock.
class PageDevicesTest : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        // A port's id is its index as text, so Synth A is "0" and Synth B is "1" until a test
        // replaces the list.
        fake->setOutputs({{"Synth A"}, {"Synth B"}});
        fake->setInputs({{"Keys"}});
        midi = std::make_unique<MidiOutput>(fake->factory(), MidiWorkerTimeouts{});
        QObject::connect(&engine, &AudioEngine::changed, [this] { ++engineNotifications; });
        devices = make(midi.get(), nullptr);
    }

    // The page goes before the output it points to. The wait is for the fake system to be torn
    // down, and is made only if the factory was asked for one.
    void TearDown() override {
        devices.reset();
        midi.reset();
        if (fake->systemsMade() > 0) {
            EXPECT_TRUE(fake->waitUntilDestroyed(5s));
        }
        LibraryFolder::TearDown();
    }

    // Builds a page whose reports land in messages, without their kind, and whose bare status
    // texts land in statuses. Assigning the result to devices destroys the page that was there,
    // while the counters and both lists carry on.
    std::unique_ptr<PageDevices> make(MidiOutput* output, LibraryStore* library) {
        auto made = std::make_unique<PageDevices>(
            output, engine, library, clock,
            PageDevicesHooks{[this](const std::string& text, ReportKind) { messages.push_back(text); },
                             [this](const std::string& text) { statuses.push_back(text); }});
        QObject::connect(made.get(), &PageDevices::changed, [this] { ++changes; });
        return made;
    }

    // A task that threw fails the test with its text. The assertions return from this helper only,
    // so the calling test carries on to its next line.
    template <typename T> void finish(QCoro::Task<T> task) {
        const auto result = follow(std::move(task));
        ASSERT_TRUE(runUntil([&] { return result->done; }));
        ASSERT_FALSE(result->failure) << *result->failure;
    }

    // Lists the ports and chooses the output, forgetting what that reported.
    void chooseListed(const std::string& id) {
        finish(devices->refresh());
        finish(devices->chooseDevice(id));
        ASSERT_EQ(messages, Texts{"MIDI output connected"});
        messages.clear();
        // Zeroed because the refresh above has already notified once. The statuses are left alone,
        // so a test that chooses repeatedly clears them itself.
        engineNotifications = 0;
    }

    // A refresh asks for the number of outputs once and choosing a port does not ask, so this
    // counts the refreshes that reached the MIDI system.
    long listings() const {
        const auto calls = fake->calls();
        return std::ranges::count(calls, std::string("midiOutGetNumDevs"), &FakeMidi::Call::function);
    }

    // Ten seconds pass and the refresh they start, if any, finishes.
    void checkPasses() {
        // The advance itself has to start the refresh: if none is running when it returns, the
        // wait below ends at once.
        clock->advance(10000);
        ASSERT_TRUE(runUntil([&] { return !devices->refreshing(); }));
    }

    // QCoreApplication keeps referring to argc and argv, so they are members declared before it.
    // The buffer holds 17 letters and the terminator.
    int m_argc = 1;
    char m_name[18] = "page_devices_test";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::shared_ptr<FakeMidi> fake = std::make_shared<FakeMidi>();
    std::unique_ptr<MidiOutput> midi;
    AudioEngine engine{[] { return std::shared_ptr<NativeAudio>(); },
                       AudioStore(std::filesystem::temp_directory_path()),
                       std::make_unique<test_support::ManualAudioLoop>()};
    std::shared_ptr<test_support::ManualClock> clock = std::make_shared<test_support::ManualClock>();
    std::unique_ptr<PageDevices> devices;
    Texts messages;
    Texts statuses;
    int changes = 0;
    int engineNotifications = 0;
};

TEST_F(PageDevicesTest, ARefreshListsTheOutputsAndInputsAndTellsTheControllersListeners) {
    EXPECT_TRUE(devices->midiOutputs().empty());
    finish(devices->refresh());
    EXPECT_EQ(devices->midiOutputs(), (Ports{{"0", "Synth A"}, {"1", "Synth B"}}));
    EXPECT_EQ(devices->midiInputs(), (Ports{{"0", "Keys"}}));
    EXPECT_FALSE(devices->refreshing());
    // The MIDI lists belong to the page, yet the engine's listeners are told as well, once for
    // each refresh.
    EXPECT_EQ(engineNotifications, 1);
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(statuses.empty());
}

TEST_F(PageDevicesTest, ARefreshWhileOneRunsDoesNothing) {
    // Keeps the first refresh inside the native call. The test waits until the call is reached, so
    // the second refresh surely overlaps it.
    fake->hold("midiOutGetNumDevs");
    const auto first = follow(devices->refresh());
    ASSERT_TRUE(runUntil([&] { return fake->waiting(); }));
    EXPECT_TRUE(devices->refreshing());
    const auto second = follow(devices->refresh());
    EXPECT_TRUE(second->done) << "the second refresh waits for nothing";
    fake->release();
    ASSERT_TRUE(runUntil([&] { return first->done; }));
    EXPECT_EQ(listings(), 1);
    EXPECT_EQ(engineNotifications, 1);
    EXPECT_EQ(devices->midiOutputs().size(), 2u);
}

TEST_F(PageDevicesTest, ThePortsAreCheckedEveryTenSecondsOnlyWhileAnOutputIsChosen) {
    devices->startCheck();
    for (int i = 0; i < 3; ++i) {
        checkPasses();
    }
    EXPECT_EQ(listings(), 0) << "no output chosen";

    chooseListed("1");
    // One millisecond short of a check. The 10000 ms that follow bring the total to 19999 ms,
    // which passes a single ten-second mark, so one more listing is expected.
    clock->advance(9999);
    EXPECT_EQ(listings(), 1);
    checkPasses();
    EXPECT_EQ(listings(), 2);
    EXPECT_EQ(engineNotifications, 1);
    EXPECT_EQ(midi->selectedDevice(), (MidiEndpointInfo{"1", "Synth B"}));
    EXPECT_TRUE(statuses.empty());

    finish(devices->chooseDevice(std::nullopt));
    checkPasses();
    EXPECT_EQ(listings(), 2) << "the output let go";
}

TEST_F(PageDevicesTest, TheCheckLetsGoOfAChosenOutputUnlessItsIndexStillHasItsName) {
    struct Case {
        const char* what;
        std::vector<FakeMidi::Port> replugged;
        bool kept;
    };
    // An id is only a position, so after a replug "0" may be another device. The output is kept
    // when the same index still carries the same name; Synth A moving to index 1 counts as gone.
    const std::vector<Case> cases = {
        {"still there", {{"Synth A"}, {"Synth B"}}, true},
        {"unplugged", {}, false},
        {"another device took its index", {{"Drum Machine"}}, false},
        {"replugged at another index", {{"Drum Machine"}, {"Synth A"}}, false},
    };
    devices->startCheck();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->setOutputs({{"Synth A"}, {"Synth B"}});
        chooseListed("0");
        statuses.clear();
        fake->setOutputs(c.replugged);
        checkPasses();
        EXPECT_EQ(midi->selectedDevice().has_value(), c.kept);
        EXPECT_EQ(statuses, c.kept ? Texts{} : Texts{kGone});
        EXPECT_TRUE(messages.empty()) << "the status line alone";
        // The lists follow the new ports even when the chosen output is let go.
        EXPECT_EQ(devices->midiOutputs().size(), c.replugged.size());
    }
}

TEST_F(PageDevicesTest, ChoosingAnOutputReportsOnlyWhatWasSelected) {
    struct Case {
        const char* what;
        std::optional<std::string> id;
        MidiResult openResult;
        std::optional<MidiEndpointInfo> selected;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"a listed port", "1", kMidiOk, MidiEndpointInfo{"1", "Synth B"}, "MIDI output connected"},
        {"none", std::nullopt, kMidiOk, std::nullopt, "No output selected"},
        {"a port no longer listed", "2", kMidiOk, std::nullopt, "No output selected"},
        {"a port that refuses to open", "0", 4, std::nullopt,
         "Could not connect: Bad state: MIDI output error 4"},
    };
    finish(devices->refresh());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with Synth A open, so an empty selection afterwards shows that the old
        // output was let go. The last case picks the same port again and still has to open it anew
        // to meet the refusal.
        finish(devices->chooseDevice("0"));
        fake->setOpenResult(c.openResult);
        messages.clear();
        changes = 0;
        const auto choosing = follow(devices->chooseDevice(c.id));
        // Already set when the call returns, before the event loop has turned.
        EXPECT_TRUE(devices->connecting());
        ASSERT_TRUE(runUntil([&] { return choosing->done; }));
        EXPECT_FALSE(devices->connecting());
        EXPECT_EQ(changes, 2) << "connecting, then done";
        EXPECT_EQ(midi->selectedDevice(), c.selected);
        EXPECT_EQ(devices->chosenOutput(), c.selected);
        EXPECT_EQ(messages, Texts{c.report});
        // Put back so that the next case can open Synth A first.
        fake->setOpenResult(kMidiOk);
    }
}

TEST_F(PageDevicesTest, AListingThatFailsIsReportedAndTheListsStay) {
    // The short reply limit makes the held call time out quickly. This output is local to the
    // test, so the page using it has to be reset before the test ends.
    auto slow = std::make_unique<MidiOutput>(fake->factory(), MidiWorkerTimeouts{.reply = 100ms});
    devices = make(slow.get(), nullptr);
    finish(devices->refresh());
    fake->hold("midiOutGetNumDevs");
    finish(devices->refresh());
    fake->release();
    EXPECT_EQ(
        messages,
        Texts{"Could not list MIDI outputs: TimeoutException: The MIDI worker did not answer \"devices\" "
              "within 100 ms"});
    EXPECT_EQ(devices->midiOutputs().size(), 2u);
    EXPECT_FALSE(devices->refreshing());
    EXPECT_EQ(engineNotifications, 2) << "after a failure too";
    devices.reset();
}

TEST_F(PageDevicesTest, WithoutAMidiOutputTheListsStayEmpty) {
    devices = make(nullptr, nullptr);
    finish(devices->refresh());
    EXPECT_TRUE(devices->midiOutputs().empty());
    EXPECT_TRUE(devices->midiInputs().empty());
    // A refresh with nothing to list still tells the engine's listeners.
    EXPECT_EQ(engineNotifications, 1);
    finish(devices->chooseDevice("0"));
    EXPECT_EQ(messages, Texts{"No output selected"});
}

TEST_F(PageDevicesTest, AListingThatEndsAfterThePageWentChangesNothing) {
    fake->hold("midiOutGetNumDevs");
    const auto refreshing = follow(devices->refresh());
    ASSERT_TRUE(runUntil([&] { return fake->waiting(); }));
    // The task is suspended here and resumes after its page is gone. The engine outlives the page,
    // so a stray notification would be counted.
    devices.reset();
    fake->release();
    ASSERT_TRUE(runUntil([&] { return refreshing->done; }));
    EXPECT_EQ(engineNotifications, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PageDevicesTest, TheMidiInputIsStoredWhenThePageHasALibrary) {
    // The page holds a plain pointer to this local library; the page made further down replaces it
    // while the library still exists.
    LibraryStore library = LibraryStore::openFile(database());
    devices = make(midi.get(), &library);
    devices->chooseMidiInput("0");
    EXPECT_EQ(devices->midiInputId(), "0");
    EXPECT_EQ(library.setting("midi_input"), "0");
    devices->chooseMidiInput(std::nullopt);
    EXPECT_EQ(devices->midiInputId(), std::nullopt);
    EXPECT_EQ(library.setting("midi_input"), "");

    devices = make(midi.get(), nullptr);
    devices->chooseMidiInput("0");
    EXPECT_EQ(devices->midiInputId(), "0");
    EXPECT_EQ(library.setting("midi_input"), "") << "a page without a library stores nothing";
    EXPECT_TRUE(messages.empty());
}

TEST_F(PageDevicesTest, AudioChoicesGoToTheController) {
    // An engine that never started accepts an input choice. Changing the output needs a ready
    // engine, so that choice is reported as failed and the output id stays "default".
    devices->chooseAudioInput("mic");
    EXPECT_EQ(engine.inputId(), "mic");
    EXPECT_EQ(changes, 1);
    finish(devices->chooseAudioOutput("usb"));
    EXPECT_EQ(messages,
              Texts{"Could not change audio output: Bad state: The audio engine is not ready yet."});
    EXPECT_EQ(engine.outputId(), "default");
}

} // namespace
} // namespace vensara
