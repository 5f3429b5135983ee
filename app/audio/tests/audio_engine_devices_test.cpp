// Device lists and fall-backs, the health check and its recovery, takes, monitoring and closing, over the
// stub engine.
#include "stub_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vensara {
namespace {

using test_support::hook;
using test_support::StubController;
using Calls = std::vector<std::string>;

// These five devices are added before start(), so the lists the engine reads while starting
// already hold them. Three are outputs and two are inputs. Two of them lack a name, and two carry
// the ids "default" and "communications", which the engine's own lists leave out.
class AudioEngineDevices : public StubController {
protected:
    void SetUp() override {
        StubController::SetUp();
        stub.addDevice(true, "speakers", "Speakers", true, 2);
        stub.addDevice(true, "default", "Default", false, 2);
        stub.addDevice(true, "interface", "", false, 8);
        stub.addDevice(false, "communications", "Headset", false);
        stub.addDevice(false, "mic", "", false);
        start();
    }
};

// The same five devices are seen from two sides: outputs() and inputs() give a filtered list fit
// for choosing, while the "devices" action answers with the unfiltered one.
TEST_F(AudioEngineDevices, ListsOfferTheSystemsDevicesWithoutItsStandIns) {
    // Of three outputs two remain: "default" is dropped by its id, and the unnamed interface gets
    // the label "Audio device" but keeps its 8 channels.
    EXPECT_EQ(engine->outputs(), (std::vector<AudioDevice>{{"speakers", "Speakers", true, 2},
                                                           {"interface", "Audio device", false, 8}}));
    EXPECT_EQ(engine->inputs(), (std::vector<AudioDevice>{{"mic", "Audio device", false, 2}}));
    const QVariantMap answer = send({{"action", "devices"}}).toMap();
    EXPECT_EQ(answer.value("routing"), true);
    const QVariantList devices = answer.value("devices").toList();
    // The size is asserted because the lines below index the list. All five devices are in it,
    // outputs first and each kind in the order added, so index 2 is the interface and index 4 the
    // mic.
    ASSERT_EQ(devices.size(), 5);
    // Here the missing name stays an empty label, unlike in outputs().
    EXPECT_EQ(devices[2].toMap(), (QVariantMap{{"id", "interface"},
                                               {"kind", "audiooutput"},
                                               {"label", ""},
                                               {"channels", 8},
                                               {"default", false}}));
    // An input's entry has neither "channels" nor "default", and the comparison of whole maps
    // would fail if either appeared.
    EXPECT_EQ(devices[4].toMap(), (QVariantMap{{"id", "mic"}, {"kind", "audioinput"}, {"label", ""}}));
}

// Each case chooses an input and an output, refreshes, and compares the choice before and after.
// The input is reported before the output when both are gone.
TEST_F(AudioEngineDevices, ChosenDeviceThatIsGoneFallsBackToTheDefaultWithItsMessage) {
    const std::string inputGone = "Input disconnected. System default input selected.";
    const std::string outputGone = "Output disconnected; system default output selected.";
    struct Case {
        const char* input;
        const char* output;
        bool enumerationFails;
        std::vector<std::string> reports;
        const char* inputAfter;
        const char* outputAfter;
    };
    // The choice "default" cannot go missing, so the second case stays quiet even with no list at
    // all. In the last case both devices still exist in the stub, but the failed listing leaves
    // nothing to find them in, so both fall back.
    const Case cases[] = {
        {"mic", "interface", false, {}, "mic", "interface"},
        {"default", "default", true, {}, "default", "default"},
        {"usb-mic", "interface", false, {inputGone}, "default", "interface"},
        {"mic", "usb", false, {outputGone}, "mic", "default"},
        {"mic", "interface", true, {inputGone, outputGone}, "default", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.output);
        run(engine->selectOutput(c.output));
        engine->setInputId(c.input);
        // The answer is set in every case, since a -1 left from an earlier one would make the next
        // listing fail too. Calls, errors and notifications are cleared after the choices are
        // made, so that only the refresh is counted.
        stub.answer("vn_refresh_devices", c.enumerationFails ? -1 : 0);
        stub.clearCalls();
        errors.clear();
        notifications = 0;
        run(engine->refreshAudioDevices());
        EXPECT_EQ(errors, c.reports);
        EXPECT_EQ(engine->inputId(), c.inputAfter);
        EXPECT_EQ(engine->outputId(), c.outputAfter);
        // The output's fall-back is sent to the engine; a choice that stays is not sent again.
        const bool outputFell = std::string(c.output) != c.outputAfter;
        // The system default goes to the engine as an empty device name, which is why the expected
        // call shows ''.
        EXPECT_EQ(stub.callsOf({"vn_metronome_route"}),
                  outputFell ? Calls{"vn_metronome_route '' 0 2"} : Calls{});
        EXPECT_EQ(notifications, 2 + static_cast<int>(c.reports.size())) << "start, end and each report";
        EXPECT_FALSE(engine->refreshing());
        EXPECT_EQ(engine->outputs().empty(), c.enumerationFails);
    }
}

// The listener asks for a second refresh from inside the first one's notification. Only the
// notification at the start finds refreshing() true, so nested ends at 1; a refresh that did not
// turn the inner request away would call itself again and again.
TEST_F(AudioEngineDevices, RefreshAskedForWhileOneRunsDoesNothing) {
    int nested = 0;
    QObject::connect(engine.get(), &AudioEngine::changed, [&] {
        if (engine->refreshing()) {
            ++nested;
            run(engine->refreshAudioDevices());
        }
    });
    run(engine->refreshAudioDevices());
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(stub.callsOf({"vn_refresh_devices"}).size(), 2u) << "one refresh: outputs and inputs";
}

// Unlike the other fixtures, this one leaves out start(), so its tests see the controller before
// any engine has been opened.
class AudioEngineNotStarted : public StubController {};

TEST_F(AudioEngineNotStarted, RefreshDoesNothingAndNotifiesNobody) {
    run(engine->refreshAudioDevices());
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(stub.calls().empty());
}

// Before the start, the monitor and meter calls answer false or 0 by themselves, without a single
// call to the stub.
TEST_F(AudioEngineNotStarted, MetersReadNothingAndStartNothing) {
    EXPECT_FALSE(engine->hasNative());
    EXPECT_FALSE(engine->monitorInput(true));
    EXPECT_FALSE(engine->inputMonitorRunning());
    EXPECT_EQ(engine->inputLevel(), 0);
    EXPECT_EQ(engine->outputLevel(), 0);
    EXPECT_TRUE(stub.calls().empty());
}

// The byte FF never occurs in valid UTF-8. The device is added after start(), so the refresh under
// test is the first to meet it.
TEST_F(AudioEngineDevices, ListingFailureIsReportedAndTheRefreshEnds) {
    stub.addDevice(false, "bad", "Mic \xFF");
    run(engine->refreshAudioDevices());
    EXPECT_EQ(errors,
              std::vector<std::string>{"Could not list audio devices: FormatException: The audio engine "
                                       "gave a device name that is not UTF-8."});
    // A flag left set here would make each later refresh count as one asked for during another,
    // and so do nothing.
    EXPECT_FALSE(engine->refreshing());
}

// The missing input is only a means to get an error on record: its fall-back report becomes
// lastError(), which a successful choice of output then clears with a single notification.
TEST_F(AudioEngineDevices, SelectingAnOutputClearsTheLastErrorOrFailsLeavingTheChoice) {
    engine->setInputId("gone");
    run(engine->refreshAudioDevices());
    ASSERT_TRUE(engine->lastError());
    notifications = 0;
    run(engine->selectOutput("interface"));
    EXPECT_EQ(engine->outputId(), "interface");
    EXPECT_FALSE(engine->lastError());
    EXPECT_EQ(notifications, 1);

    run(engine->close());
    // After close() the choice is refused with a failure and outputId() keeps its last value, so
    // the id changes only if the engine could be told.
    const auto result = run(engine->selectOutput("speakers"));
    EXPECT_EQ(result.failure, "Bad state: The audio engine is not ready yet.");
    EXPECT_EQ(engine->outputId(), "interface");
}

class AudioEngineHealth : public StubController {
protected:
    // The hook is in place before start(), and every test of this fixture can read from the
    // counter how often the controller announced a recovery.
    void SetUp() override {
        StubController::SetUp();
        engine->setOnRecovered(hook([this] { ++recovered; }));
        start();
    }
    int recovered = 0;
};

// Each elapse() makes the loop's repeating check run once. The first gives the check a position to
// remember, the second is the one judged. Playing from 3 to 3 is a stall and restarts; from 3 to 5
// is healthy. When stopped, an unchanged position means nothing, but a lost output still restarts.
TEST_F(AudioEngineHealth, RestartsWhenAnOutputStopsOrThePlayingTransportStalls) {
    struct Case {
        const char* what;
        bool playing;
        double firstPosition;
        double secondPosition;
        int outputsRunning;
        bool restarts;
    };
    const Case cases[] = {
        {"stopped and healthy", false, 3, 3, 1, false},  {"stopped, a device lost", false, 3, 3, 0, true},
        {"playing and moving", true, 3, 5, 1, false},    {"playing but stalled", true, 3, 3, 1, true},
        {"playing, a device lost", true, 3, 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the transport itself, because a restart in the case before has stopped
        // it.
        send({{"action", c.playing ? "start" : "stop"}, {"time", 0}});
        stub.answer("vn_outputs_running", 1);
        stub.answer("vn_position", c.firstPosition);
        loop->elapse();
        stub.answer("vn_position", c.secondPosition);
        stub.answer("vn_outputs_running", c.outputsRunning);
        // Cleared between the two checks, so that the restart count belongs to the second check
        // alone.
        stub.clearCalls();
        recovered = 0;
        loop->elapse();
        EXPECT_EQ(stub.callsOf({"vn_restart"}).size(), c.restarts ? 1u : 0u);
        EXPECT_EQ(recovered, c.restarts ? 1 : 0);
        // A restart leaves the transport stopped; starting it again is left to whoever listens for
        // the recovery.
        EXPECT_EQ(engine->playing(), c.playing && !c.restarts);
    }
}

// A start or a seek back to the position that the last check saw is not a stalled transport.
TEST_F(AudioEngineHealth, StartAndSeekBeginAFreshWatch) {
    // The check sees 5, the action moves to 5, and the next check reads 5 again. Compared with the
    // old reading this would be a stall, so both actions have to make the controller forget it.
    for (const char* action : {"start", "seek"}) {
        SCOPED_TRACE(action);
        send({{"action", "start"}, {"time", 0}});
        stub.answer("vn_position", 5);
        loop->elapse();
        send({{"action", action}, {"time", 5}}); // the engine reads 5 again at the next check
        stub.clearCalls();
        loop->elapse();
        EXPECT_TRUE(stub.callsOf({"vn_restart"}).empty());
        EXPECT_TRUE(engine->playing());
    }
}

// The lane's gain, its route and a running transport are set up first, so that the calls after the
// restart show which of them are sent anew.
TEST_F(AudioEngineHealth, RecoveryStopsTheTransportForgetsGainsAndThePageStartsAgain) {
    storeAudio("a");
    send(prepareOf({clip("a", 1, "audio-2")}));
    send({{"action", "route"}, {"lane", "audio-2"}, {"route", "interface|2|1"}});
    send({{"action", "mix"}, {"lanes", QVariantMap{{"audio-2", 0.5}}}, {"metronomeVolume", 0.6}});
    send({{"action", "start"}, {"time", 0}});
    // What the page does when told: prepare, mix and start again.
    engine->setOnRecovered(hook([this] {
        ++recovered;
        // The transport is already stopped when the hook runs, so the page can start it from
        // there.
        EXPECT_FALSE(engine->playing());
        send(prepareOf({clip("a", 1, "audio-2")}));
        send({{"action", "mix"}, {"lanes", QVariantMap{{"audio-2", 0.5}}}, {"metronomeVolume", 0.6}});
        send({{"action", "start"}, {"time", 4}});
    }));

    stub.answer("vn_outputs_running", 0);
    stub.answer("vn_restart", -1);
    // The restart fails with -1 at this check. The outputs still do not run at the next one, so
    // the controller tries again without being asked.
    loop->elapse();
    EXPECT_EQ(recovered, 0) << "a failed restart calls nothing";
    stub.clearCalls();
    stub.answer("vn_restart", 0);
    loop->elapse();
    EXPECT_EQ(recovered, 1);
    // The whole exchange happens within one elapse(), because the hook runs during the check:
    // first the two readings and the restart, then what the page's requests cause, with vn_start 4
    // ahead of the clip's schedule.
    EXPECT_EQ(stub.calls(),
              (Calls{"vn_position", "vn_outputs_running", "vn_restart", "vn_lane_gain 'audio-2' 0.5",
                     "vn_lane_route 'audio-2' 'interface' 2 1", "vn_beat_origin 0 0", "vn_click_voice 0",
                     "vn_settings 120 0 4 4 0.6", "vn_beat_origin 0 0", "vn_click_voice 0",
                     "vn_settings 120 0 4 4 0.6", "vn_start 4", "vn_lane_gain 'audio-2' 0.5",
                     "vn_schedule 'a' 'audio-2' 1 4 0 1"}))
        << "the gains were forgotten and the routed lane is routed again as it is made anew";
    EXPECT_TRUE(engine->playing());
}

// The engine keeps a take through a restart; the controller neither cancels it nor loses it.
TEST_F(AudioEngineHealth, TakeGoesOnThroughARestart) {
    // The counter is read only at the end. Its value of 1 comes from stopRecording(), so the
    // restart in between did not announce an end of the take.
    int stopped = 0;
    engine->setOnRecordingStopped(hook([&] { ++stopped; }));
    ASSERT_FALSE(run(engine->startRecording()).failure);
    stub.answer("vn_outputs_running", 0);
    loop->elapse();
    ASSERT_EQ(recovered, 1);
    EXPECT_TRUE(stub.callsOf({"vn_record_cancel"}).empty());
    stub.answer("vn_record_stop", 4000);
    const auto take = run(engine->stopRecording());
    ASSERT_TRUE(take.value);
    EXPECT_EQ(take.value->durationMs, 4000);
    EXPECT_TRUE(AudioStore::validId(take.value->id));
    EXPECT_EQ(stopped, 1);
}

// The -1 is tied to the argument "usb-mic", so opening the default input still works. "default"
// reaches the engine as an empty name, and a take of length 0 is turned into a failure.
TEST_F(AudioEngineHealth, RecordingUsesTheChosenInput) {
    engine->setInputId("usb-mic");
    stub.answer("vn_record_start", "usb-mic", -1);
    EXPECT_EQ(run(engine->startRecording()).failure, "Bad state: Could not open the selected input.");
    engine->setInputId("default");
    EXPECT_FALSE(run(engine->startRecording()).failure);
    stub.answer("vn_record_stop", 0);
    EXPECT_EQ(run(engine->stopRecording()).failure, "Bad state: Nothing was recorded.");
    EXPECT_EQ(stub.callsOf({"vn_record_start"}), (Calls{"vn_record_start 'usb-mic'", "vn_record_start ''"}));
}

// Asking for the monitor again after the input has changed starts it on the new one, with no stop
// in between. The levels come through as the engine gives them.
TEST_F(AudioEngineHealth, MonitorAndLevelsFollowTheChosenInput) {
    stub.answer("vn_input_level", 0.25);
    stub.answer("vn_output_level", 0.5);
    stub.answer("vn_monitor_running", 1);
    EXPECT_TRUE(engine->monitorInput(true));
    engine->setInputId("mic");
    EXPECT_TRUE(engine->monitorInput(true));
    EXPECT_TRUE(engine->monitorInput(false));
    EXPECT_TRUE(engine->inputMonitorRunning());
    EXPECT_EQ(engine->inputLevel(), 0.25);
    EXPECT_EQ(engine->outputLevel(), 0.5);
    EXPECT_EQ(stub.calls(), (Calls{"vn_monitor_start ''", "vn_monitor_start 'mic'", "vn_monitor_stop",
                                   "vn_monitor_running", "vn_input_level", "vn_output_level"}));
}

// The transport, the preview and the take are ended before vn_shutdown, and the second close()
// adds no call. The notification and error counts at the end cover the closing as well as the
// requests after it.
TEST_F(AudioEngineHealth, CloseStopsEverythingInOrderAndThenStaysSilent) {
    int stopped = 0;
    engine->setOnRecordingStopped(hook([&] { ++stopped; }));
    run(engine->close());
    run(engine->close());
    EXPECT_EQ(stub.calls(), (Calls{"vn_stop", "vn_preview_stop", "vn_record_cancel", "vn_shutdown"}));
    EXPECT_FALSE(loop->repeating());
    // ready() stays true after closing; hasNative() is what tells that the engine is gone.
    EXPECT_TRUE(engine->ready());
    EXPECT_FALSE(engine->hasNative());

    stub.clearCalls();
    EXPECT_EQ(failureOf({{"action", "start"}}), "Bad state: The audio engine is not ready yet.");
    run(engine->refreshAudioDevices());
    engine->stopAudio();
    engine->cancelRecording();
    loop->elapse();
    EXPECT_EQ(engine->inputLevel(), 0);
    EXPECT_TRUE(stub.calls().empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(engine->lastError());
    // Neither closing with its vn_record_cancel nor a later cancelRecording() tells the listener
    // that a recording stopped.
    EXPECT_EQ(stopped, 0);
}

// The signal is emitted by hand after dispose(), which shows that the connection itself is gone.
// The count of 0 also means that disposing sent this listener nothing.
TEST_F(AudioEngineHealth, DisposeClosesAndDropsTheListeners) {
    int heard = 0;
    QObject::connect(engine.get(), &AudioEngine::changed, [&] { ++heard; });
    engine->dispose();
    EXPECT_TRUE(engine->closed());
    EXPECT_EQ(stub.callsOf({"vn_shutdown"}).size(), 1u);
    emit engine->changed();
    EXPECT_EQ(heard, 0);
}

} // namespace
} // namespace vensara
