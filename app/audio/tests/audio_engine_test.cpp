// The controller's start and its action requests, over the stub engine.
#include "stub_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vensara {
namespace {

using test_support::hook;
using test_support::StubController;
using test_support::StubEngine;
using Calls = std::vector<std::string>;

// The text a request fails with when it reaches a controller whose start did not succeed. It is
// compared whole, prefix included, so a change of wording in the controller has to be made here
// too.
const std::string kNotReady = "Bad state: The audio engine is not ready yet.";

// Leaves the start to the test bodies, so that a test can set hooks, or change how the library is
// opened, before initialize() runs.
class AudioEngineStart : public StubController {};

// The order is read from one list: the ready hook fills it with the native calls made so far, and
// each later notification adds "changed" behind them. The front then shows what the start did
// first, and the back what came after the hook.
TEST_F(AudioEngineStart, BecomesReadyOnceListingDevicesBeforeTellingItsOwner) {
    std::vector<std::string> seen;
    // The assignment replaces the list, so a "changed" noted before the hook ran is dropped. An
    // entry at the back can therefore only come from a notification sent after the owner was told.
    engine->setOnReady(hook([&] { seen = stub.calls(); }));
    QObject::connect(engine.get(), &AudioEngine::changed, [&] { seen.push_back("changed"); });
    run(engine->initialize());
    // The second start has to find the first one done: the single vn_init and the two device
    // listings counted below cover both calls.
    run(engine->initialize());

    EXPECT_TRUE(engine->ready());
    EXPECT_TRUE(engine->routingAvailable());
    EXPECT_TRUE(loop->repeating());
    EXPECT_EQ(loop->period(), std::chrono::milliseconds(2000));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "vn_init");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "vn_refresh_devices"), 2) << "outputs, then inputs";
    EXPECT_EQ(seen.back(), "changed") << "the refresh's own notifications come first, the start's last";
    EXPECT_EQ(stub.callsOf({"vn_init"}).size(), 1u);
    EXPECT_FALSE(engine->lastError());
}

// Each case rebuilds the fixture with one thing broken, then starts twice. A failed start has to
// leave no native engine, one report for both attempts, and requests that fail with the not-ready
// text.
TEST_F(AudioEngineStart, FailedStartIsReportedOnceAndLeavesItNotReady) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string report;
    };
    // The first two cases share one text although one never gets a library and the other gets a
    // refusal from vn_init. A library that opens but lacks a function is told apart by that
    // function's name.
    const Case cases[] = {
        {"missing library",
         [this] { open = [] { return NativeAudio::open("/nonexistent-vensara-folder"); }; },
         "Could not start audio: Bad state: The audio engine could not be started."},
        {"init refused", [this] { stub.answer("vn_init", -1); },
         "Could not start audio: Bad state: The audio engine could not be started."},
        {"init missing",
         [this] {
             // Looks each function up in the stub and hides vn_init alone, so the failure comes
             // from that one missing function and not from a library that does not open.
             open = [this] {
                 return std::make_shared<NativeAudio>([this](const char* name) {
                     return std::string(name) == "vn_init" ? nullptr : stub.symbol(name);
                 });
             };
         },
         "Could not start audio: Invalid argument(s): The audio engine library has no function vn_init."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes down the controller that the framework's own SetUp made, or the one of the case
        // before. The case's SetUp below is then matched by the next round's TearDown, and the
        // last one by the framework's.
        TearDown();
        stub.reset();
        errors.clear();
        // Has to come after the reset, which would otherwise undo a prepared answer, and before
        // SetUp, so that the new controller is built with the changed opener.
        c.arrange();
        SetUp();
        run(engine->initialize());
        // Neither tries again nor reports again: the list of errors below still holds a single
        // text after both calls.
        run(engine->initialize());
        EXPECT_FALSE(engine->ready());
        EXPECT_EQ(engine->native(), nullptr);
        EXPECT_EQ(engine->lastError(), c.report);
        EXPECT_EQ(errors, std::vector<std::string>{c.report});
        EXPECT_EQ(failureOf({{"action", "stop"}}), kNotReady);
        // At most one rather than exactly one, because only the refused start gets as far as
        // calling vn_init. Without the library or the function there is no call to count.
        EXPECT_LE(stub.callsOf({"vn_init"}).size(), 1u) << "no second attempt";
        // Puts the working opener back, since the next case may change only an answer and needs a
        // library that opens.
        open = [] { return NativeAudio::open(StubEngine::folder()); };
    }
}

class AudioEngineRequests : public StubController {
protected:
    void SetUp() override {
        StubController::SetUp();
        start();
    }
};

// One controller goes through the whole table, so a row starts from what the rows before it left.
// The second preview and the probe load nothing because the first preview did, and the gains set
// by the mix come back at the start. Rows cannot be moved or removed on their own.
TEST_F(AudioEngineRequests, EachActionMakesItsNativeCallsAndAnswers) {
    const std::string a = storeAudio("a");
    struct Case {
        QVariantMap request;
        Calls calls;
        QVariant answer;
    };
    // Keys are converted in their own ways: a beatIndex of 2.9 is cut to 2, the text "true" does
    // not count as enabled and gives 0, and an absent beatOrigin, beatIndex or cymbal gives 0. The
    // volume stays 0.6 until the mix sets 0.25, and the lane "events" gets neither gain nor route.
    // The output request leaves out audio-2, which an earlier row gave its own device, while the
    // lanes without one follow the new output.
    const Case cases[] = {
        {{{"action", "stop"}}, {"vn_stop"}, true},
        {{{"action", "stopPreview"}}, {"vn_preview_stop"}, true},
        {{{"action", "recordCancel"}}, {"vn_record_cancel"}, true},
        {{{"action", "reset"}}, {}, true},
        {{{"time", 3}}, {}, true},
        {{{"action", "seek"}, {"time", 3}}, {}, true},
        {{{"action", "preview"}, {"id", "a"}}, {"vn_load 'a' '" + a + "'", "vn_preview 'a'"}, true},
        {{{"action", "preview"}, {"id", "a"}}, {"vn_preview 'a'"}, true},
        {{{"action", "probe"}, {"id", "a"}}, {"vn_duration_ms 'a'"}, 1000}, // loaded by the preview
        {{{"action", "recordStart"}, {"input", "default"}}, {"vn_record_start ''"}, true},
        {{{"action", "recordStart"}, {"input", "mic"}}, {"vn_record_start 'mic'"}, true},
        {{{"action", "settings"},
          {"bpm", 90},
          {"beatsPerBar", 3},
          {"beatUnit", 8},
          {"enabled", true},
          {"duration", 30},
          {"beatOrigin", 1.5},
          {"beatIndex", 2.9},
          {"cymbal", true}},
         {"vn_beat_origin 1.5 2", "vn_click_voice 1", "vn_settings 90 1 3 8 0.6"},
         true},
        {{{"action", "settings"},
          {"bpm", 100.5},
          {"beatsPerBar", 4},
          {"beatUnit", 4},
          {"enabled", "true"},
          {"duration", 30}},
         {"vn_beat_origin 0 0", "vn_click_voice 0", "vn_settings 100.5 0 4 4 0.6"},
         true},
        {{{"action", "mix"},
          {"lanes", QVariantMap{{"audio-1", 0.5}, {"backing", 1}, {"events", 0.2}}},
          {"metronomeVolume", 0.25}},
         {"vn_lane_gain 'audio-1' 0.5", "vn_lane_gain 'backing' 1", "vn_beat_origin 0 0", "vn_click_voice 0",
          "vn_settings 100.5 0 4 4 0.25"},
         true},
        {{{"action", "start"}, {"time", 2}},
         {"vn_beat_origin 0 0", "vn_click_voice 0", "vn_settings 100.5 0 4 4 0.25", "vn_start 2",
          "vn_lane_gain 'audio-1' 0.5", "vn_lane_gain 'backing' 1"},
         true},
        {{{"action", "seek"}, {"time", 4}},
         {"vn_start 4", "vn_lane_gain 'audio-1' 0.5", "vn_lane_gain 'backing' 1"},
         true},
        // The engine would go on from 4 where it is heard: a seek there starts it afresh.
        {{{"action", "seek"}, {"time", 4}},
         {"vn_stop", "vn_start 4", "vn_lane_gain 'audio-1' 0.5", "vn_lane_gain 'backing' 1"},
         true},
        {{{"action", "stop"}}, {"vn_stop"}, true},
        {{{"action", "route"}, {"lane", "audio-2"}, {"route", "dev|1|1"}},
         {"vn_lane_route 'audio-2' 'dev' 1 1"},
         true},
        {{{"action", "route"}, {"lane", "events"}, {"route", "dev|1|1"}}, {}, true},
        {{{"action", "route"}, {"lane", "metronome"}}, {"vn_metronome_route '' 0 2"}, true},
        {{{"action", "output"}, {"id", "default"}},
         {"vn_lane_route 'main' '' 0 2", "vn_lane_route 'audio-1' '' 0 2", "vn_lane_route 'backing' '' 0 2",
          "vn_metronome_route '' 0 2"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QVariant(c.request).toString().toStdString() + " " +
                     c.request.value("action").toString().toStdString());
        // Forgets the calls of the row before, so that the comparison is exact: a call too many
        // fails the row just as a missing one does.
        stub.clearCalls();
        EXPECT_EQ(send(c.request), c.answer);
        EXPECT_EQ(stub.calls(), c.calls);
    }
    EXPECT_TRUE(errors.empty());
}

// A file longer than an hour is answered by the length it tells, without an hour of it being decoded.
TEST_F(AudioEngineRequests, ProbeLoadsOnlyAFileThatTellsAtMostAnHour) {
    struct Case {
        std::string id;
        double told;
        bool decoded;
        QVariant answer;
    };
    // The limit itself is still decoded: 3,600,000 ms goes through the decoder and is answered
    // with the stub's 1000, while one millisecond more is answered as told. The length is held as
    // a double, and 2147483647, the largest 32-bit signed value, has to come back unchanged.
    const Case cases[] = {
        {"over", 3'600'001, false, 3'600'001},
        {"absurd", 2147483647, false, 2147483647},
        {"hour", 3'600'000, true, 1000},
        {"untold", -1, true, 1000}, // tells nothing: the decoder's own limit holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = storeAudio(c.id);
        stub.answer("vn_file_ms", c.told);
        stub.clearCalls();
        EXPECT_EQ(send({{"action", "probe"}, {"id", QString::fromStdString(c.id)}}), c.answer);
        // The full path of a load: ask the length, decode the file, publish the result under its
        // id, then ask the engine for the duration. A file over the limit stops after the first of
        // these.
        const Calls decodedCalls = {"vn_file_ms '" + path + "'", "vn_decode '" + path + "'",
                                    "vn_publish '" + c.id + "' '" + path + "'",
                                    "vn_duration_ms '" + c.id + "'"};
        EXPECT_EQ(stub.calls(), c.decoded ? decodedCalls : Calls{"vn_file_ms '" + path + "'"});
    }
}

// Failures are compared as the texts a caller sees. A file that was never stored and one that the
// engine refuses to publish read the same to a probe, while a malformed identifier has its own
// kind of error.
TEST_F(AudioEngineRequests, FailuresCarryTheirOwnTexts) {
    storeAudio("bad");
    // The middle argument limits the answer to calls for the clip "bad"; the next line has none
    // and so answers vn_record_start whatever input is asked for.
    stub.answer("vn_publish", "bad", -3);
    stub.answer("vn_record_start", -1);
    struct Case {
        QVariantMap request;
        std::string failure;
    };
    const Case cases[] = {
        {{{"action", "probe"}, {"id", "missing"}}, "Bad state: Could not read the selected audio file."},
        {{{"action", "probe"}, {"id", "bad"}}, "Bad state: Could not read the selected audio file."},
        {{{"action", "probe"}, {"id", "../x"}}, "FormatException: Invalid audio identifier"},
        {{{"action", "recordStart"}, {"input", "default"}}, "Bad state: Could not open the selected input."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.request), c.failure) << c.request.value("action").toString().toStdString();
    }
}

// A request is read key by key and stored as it goes, not checked as a whole first. A bad key
// therefore ends the request at that point without taking back the keys read before it.
TEST_F(AudioEngineRequests, WrongTypedKeyFailsThereAndWhatCameBeforeStaysStored) {
    struct Case {
        QVariantMap request;
        std::string failure;
    };
    // No conversion is made for these keys: the text "8" is no whole number, 2.5 is not rounded,
    // and true is no number. A missing key fails with the same text as one of the wrong type, as
    // the empty settings request shows. In the mix without a volume the lanes come first, so their
    // 0.75 is already stored when the request fails; the lane given "loud" later does not replace
    // it.
    const Case cases[] = {
        {{{"action", "settings"}, {"bpm", 90}, {"beatsPerBar", 3}, {"beatUnit", "8"}},
         "Invalid argument(s): \"beatUnit\" of \"settings\" must be a whole number"},
        {{{"action", "settings"}, {"bpm", 90}, {"beatsPerBar", 2.5}},
         "Invalid argument(s): \"beatsPerBar\" of \"settings\" must be a whole number"},
        {{{"action", "settings"}}, "Invalid argument(s): \"bpm\" of \"settings\" must be a number"},
        {{{"action", "mix"}, {"lanes", "audio-1"}},
         "Invalid argument(s): \"lanes\" of \"mix\" must be a map"},
        {{{"action", "mix"}, {"lanes", QVariantMap{{"audio-1", 0.75}}}},
         "Invalid argument(s): \"metronomeVolume\" of \"mix\" must be a number"},
        {{{"action", "mix"}, {"lanes", QVariantMap{{"audio-1", "loud"}}}, {"metronomeVolume", 1}},
         "Invalid argument(s): \"lanes\" of \"mix\" must give each lane a number"},
        {{{"action", "seek"}, {"time", "1"}}, "Invalid argument(s): \"time\" of \"seek\" must be a number"},
        {{{"action", "start"}, {"time", true}},
         "Invalid argument(s): \"time\" of \"start\" must be a number"},
        {{{"action", "probe"}, {"id", 7}}, "Invalid argument(s): \"id\" of \"probe\" must be a text"},
        {{{"action", "prepare"}, {"clips", QVariantMap{}}},
         "Invalid argument(s): \"clips\" of \"prepare\" must be a list"},
        {prepareOf({QVariantMap{{"id", "a"}, {"lane", "audio-1"}}}),
         "Invalid argument(s): \"time\" of \"prepare\" must be a number"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.request), c.failure);
    }
    // What the failed requests stored before their bad keys: bpm 90 and 3 beats per bar, the gain of
    // audio-1; and it played nothing.
    stub.clearCalls();
    // A start without a time begins at 0. It also shows what was not stored: the beat unit is
    // still 4 and the volume 0.6, since the requests that held those keys failed at or before
    // them.
    send({{"action", "start"}});
    EXPECT_EQ(stub.calls(), (Calls{"vn_beat_origin 0 0", "vn_click_voice 0", "vn_settings 90 0 3 4 0.6",
                                   "vn_start 0", "vn_lane_gain 'audio-1' 0.75"}));
}

// The song's length comes from the settings, 10 s here. A clip at exactly 10.0 s is still
// scheduled and one at 10.001 s is not, so the end belongs to the song.
TEST_F(AudioEngineRequests, StartSchedulesClipsUpToTheSongsEndWithTheirCropAndLength) {
    send({{"action", "settings"}, {"bpm", 120}, {"beatsPerBar", 4}, {"beatUnit", 4}, {"duration", 10}});
    send(prepareOf({clip("a", 10.0, "audio-1", 0.5, 2), clip("b", 10.001, "audio-2"),
                    clip("c", 0.25, "backing", 0, 0)}));
    // Only audio-1 is given a gain, so the start below sends one vn_lane_gain although it
    // schedules a clip in the backing lane as well.
    send({{"action", "mix"}, {"lanes", QVariantMap{{"audio-1", 0.5}}}, {"metronomeVolume", 0.6}});
    stub.clearCalls();
    send({{"action", "start"}, {"time", 1.5}});
    // A scheduled clip carries its own time, then the start of the time line, its crop and its
    // length. Clip c lies before the start at 1.5 s and is still handed over with its 0.25 s
    // uncut; its length of 0 is passed on as it is.
    EXPECT_EQ(stub.callsOf({"vn_start", "vn_lane_gain", "vn_schedule"}),
              (Calls{"vn_start 1.5", "vn_lane_gain 'audio-1' 0.5", "vn_schedule 'a' 'audio-1' 10 1.5 0.5 2",
                     "vn_schedule 'c' 'backing' 0.25 1.5 0 0"}));
}

// A prepare that comes during playback is compared with the clips already playing. Starting again
// for an unchanged song would be needless work in the engine, so only a real difference leads to
// another vn_start.
TEST_F(AudioEngineRequests, PrepareWhilePlayingReschedulesOnlyWhenAClipMoved) {
    send(prepareOf({clip("a", 1), clip("b", 2)}));
    send({{"action", "start"}, {"time", 0}});
    struct Case {
        QVariantList clips;
        bool reschedules;
    };
    // Each row differs from the row before it in one respect: the order, the time by 1 ms, the
    // lane, the crop, and at last nothing. Order alone does not count as a move, so the comparison
    // must not depend on the position in the list.
    const Case cases[] = {
        {{clip("b", 2), clip("a", 1)}, false},
        {{clip("b", 2), clip("a", 1.001)}, true},
        {{clip("b", 2), clip("a", 1.001, "audio-2")}, true},
        {{clip("b", 2), clip("a", 1.001, "audio-2", 0.5)}, true},
        {{clip("b", 2), clip("a", 1.001, "audio-2", 0.5)}, false},
    };
    for (const Case& c : cases) {
        stub.clearCalls();
        EXPECT_EQ(send(prepareOf(c.clips)), true);
        EXPECT_EQ(stub.callsOf({"vn_start"}), c.reschedules ? Calls{"vn_start 0"} : Calls{});
    }
}

// Routing while playing has two costs: the route itself is sent each time, but the clips are
// scheduled anew only if the lane's device changes. Other numbers on the same device need no new
// start.
TEST_F(AudioEngineRequests, RouteReschedulesOnlyWhenTheLanePlaysOnAnotherDevice) {
    send(prepareOf({clip("a", 1, "audio-2")}));
    // Gives the main output a name before the lane is routed, so that the default route below can
    // be recognised as 'main' and not as an empty device.
    send({{"action", "output"}, {"id", "main"}});
    send({{"action", "start"}, {"time", 0}});
    struct Case {
        const char* route;
        Calls calls;
    };
    // A route reads as a device and two numbers parted by bars, and an empty device stands for the
    // main output. The rows build on each other: from main to main, to other, within other, back
    // to main, and main again. Only the second and the fourth change the device and restart.
    const Case cases[] = {
        {"main|0|1", {"vn_lane_route 'audio-2' 'main' 0 1"}}, // same device as the main output
        {"other|0|2",
         {"vn_lane_route 'audio-2' 'other' 0 2", "vn_start 0", "vn_schedule 'a' 'audio-2' 1 0 0 1"}},
        {"other|1|1", {"vn_lane_route 'audio-2' 'other' 1 1"}},
        {"|0|2",
         {"vn_lane_route 'audio-2' 'main' 0 2", "vn_start 0",
          "vn_schedule 'a' 'audio-2' 1 0 0 1"}}, // the default route: back to the main output
        {"|0|2", {"vn_lane_route 'audio-2' 'main' 0 2"}},
    };
    for (const Case& c : cases) {
        stub.clearCalls();
        EXPECT_EQ(send({{"action", "route"}, {"lane", "audio-2"}, {"route", c.route}}), true);
        EXPECT_EQ(stub.calls(), c.calls) << c.route;
    }
    // From here the engine refuses routes. The request answers false instead of failing, and the
    // clips stay scheduled as they were, because the lane has not moved.
    stub.answer("vn_lane_route", -1);
    stub.clearCalls();
    EXPECT_EQ(send({{"action", "route"}, {"lane", "audio-2"}, {"route", "else|0|2"}}), false);
    EXPECT_TRUE(stub.callsOf({"vn_start"}).empty()) << "a failed routing moves nothing";
}

// Choosing another output while playing must not leave the playing clips silent on the old one.
TEST_F(AudioEngineRequests, OutputChosenWhilePlayingReschedulesTheClipsThere) {
    send(prepareOf({clip("a", 1)}));
    send({{"action", "mix"}, {"lanes", QVariantMap{{"audio-1", 0.5}}}, {"metronomeVolume", 0.6}});
    // Gives the metronome its own device, which the change of output must keep: its route is sent
    // again below, still as 'click' 0 1.
    send({{"action", "route"}, {"lane", "metronome"}, {"route", "click|0|1"}});
    send({{"action", "start"}, {"time", 0}});
    stub.clearCalls();
    send({{"action", "output"}, {"id", "usb"}});
    // The order matters: routes first, then vn_start, then the gain and the clips. The gain is
    // sent again after the start, as it is on an ordinary start, so a restart does not lose the
    // mix.
    EXPECT_EQ(stub.calls(), (Calls{"vn_lane_route 'main' 'usb' 0 2", "vn_lane_route 'audio-1' 'usb' 0 2",
                                   "vn_metronome_route 'click' 0 1", "vn_start 0",
                                   "vn_lane_gain 'audio-1' 0.5", "vn_schedule 'a' 'audio-1' 1 0 0 1"}));
    stub.clearCalls();
    // Routes may be sent again for the same output, so only the absence of a new start is checked.
    send({{"action", "output"}, {"id", "usb"}});
    EXPECT_TRUE(stub.callsOf({"vn_start"}).empty()) << "the same output again moves nothing";
}

// A moved clip, a lane routed elsewhere and another output, each while playing: the engine goes on where it
// is heard, neither repeating what was heard nor falling behind.
TEST_F(AudioEngineRequests, ReschedulesWhilePlayingContinueWhereTheEngineIsHeard) {
    send(prepareOf({clip("a", 1), clip("b", 2, "audio-2")}));
    send({{"action", "start"}, {"time", 1.5}});
    stub.advance(2);
    // Read from the engine and not worked out from the start time and the advance, so that the
    // check below rests only on how far the position moves from here.
    const double heard = engine->native()->position();
    // Runs the three causes one after another on the same playback. By the time the output
    // changes, audio-2 has its own device, so that last step moves the clip in audio-1.
    const std::vector<std::function<void()>> reschedules = {
        [&] {
            send(prepareOf({clip("a", 1.25), clip("b", 2, "audio-2")}));
        },
        [&] {
            send({{"action", "route"}, {"lane", "audio-2"}, {"route", "other|0|2"}});
        },
        [&] {
            send({{"action", "output"}, {"id", "usb"}});
        },
    };
    stub.clearCalls();
    for (const auto& reschedule : reschedules) {
        reschedule();
        stub.advance(0.5);
    }
    // Three steps of 0.5 s have to add up to exactly 1.5 s, although a restart came before each of
    // them. A restart that jumped back or stood still would show here as a difference.
    EXPECT_DOUBLE_EQ(engine->native()->position(), heard + 1.5);
    // The repeated 1.5 is where the time line began, not where playback is. Starting a running
    // engine at that same time makes it go on, which is why a seek to the same time has to stop it
    // first.
    EXPECT_EQ(stub.callsOf({"vn_start"}), (Calls{"vn_start 1.5", "vn_start 1.5", "vn_start 1.5"}));
}

// A pre-roll from 1.5 s hands over to the song from 1 s, heard at the count's end (3.5 s): the engine goes on
// on its time line, the song's clicks and clips 2.5 s later on it, what lies before the song's start cut off.
TEST_F(AudioEngineRequests, StartWithAnOffsetGoesOnOnTheRunningTimeLine) {
    storeAudio("a");
    storeAudio("b");
    storeAudio("c");
    // Three clips around the song's start at 1 s: a runs from 0.5 to 1.5 s and is cut by it, b
    // ends at 0.75 s and lies wholly before it, and c at 2 s lies after it.
    send(prepareOf({clip("a", 0.5), clip("b", 0.25, "audio-1", 0, 0.5), clip("c", 2, "audio-1", 0.5, 0)}));
    send({{"action", "start"}, {"time", 1.5}});
    // Sent while the pre-roll plays, so the song's click is known before the hand-over. Its beat
    // origin is in song time and has to be shifted when the song starts with an offset.
    send({{"action", "settings"},
          {"bpm", 120},
          {"beatsPerBar", 4},
          {"beatUnit", 4},
          {"enabled", true},
          {"duration", 60},
          {"beatOrigin", 1},
          {"beatIndex", 2}});
    // Goes to 3.25 s on the time line, short of the 3.5 s at which the song takes over, so the
    // hand-over is still ahead when the start below is sent.
    stub.advance(1.75);
    const double heard = engine->native()->position();
    stub.clearCalls();
    send({{"action", "start"}, {"time", 1}, {"offset", 2.5}});
    // Engine time is song time plus 2.5. The beat origin goes from 1 to 3.5 and keeps its index 2.
    // Clip a loses the 0.5 s before the song's start: it begins at 1 + 2.5 = 3.5 with crop 0.5 and
    // 0.5 s left of its 1 s. Clip b is dropped, and c moves to 4.5 with its own crop and its
    // length of 0. The start repeats 1.5, so no vn_stop is needed.
    EXPECT_EQ(stub.callsOf({"vn_stop", "vn_start", "vn_beat_origin", "vn_schedule"}),
              (Calls{"vn_beat_origin 3.5 2", "vn_start 1.5", "vn_schedule 'a' 'audio-1' 3.5 1.5 0.5 0.5",
                     "vn_schedule 'c' 'audio-1' 4.5 1.5 0.5 0"}));
    EXPECT_DOUBLE_EQ(engine->timelineOffset(), 2.5);
    EXPECT_DOUBLE_EQ(engine->native()->position(), heard) << "the engine's time line went on";

    // A seek starts afresh on the song's own time line.
    stub.clearCalls();
    // The offset goes back to 0 and the clips are sent uncut at their own times again, b among
    // them, although both a and b end before the 2 s sought.
    send({{"action", "seek"}, {"time", 2}});
    EXPECT_DOUBLE_EQ(engine->timelineOffset(), 0);
    EXPECT_EQ(stub.callsOf({"vn_start", "vn_schedule"}),
              (Calls{"vn_start 2", "vn_schedule 'a' 'audio-1' 0.5 2 0 1",
                     "vn_schedule 'b' 'audio-1' 0.25 2 0 0.5", "vn_schedule 'c' 'audio-1' 2 2 0.5 0"}));

    // Without a running engine there is no time line to go on with.
    send({{"action", "stop"}});
    stub.clearCalls();
    // The same request as before the seek, but now the offset is ignored: the engine starts at the
    // song's own 1 s.
    send({{"action", "start"}, {"time", 1}, {"offset", 2.5}});
    EXPECT_DOUBLE_EQ(engine->timelineOffset(), 0);
    EXPECT_EQ(stub.callsOf({"vn_start"}), Calls{"vn_start 1"});
}

// An audio cue at 1 s playing the audio id.
Cue audioCueOf(const std::string& audioId, const std::string& id) {
    return Cue(CueData{.id = id, .timeMs = 1000, .kind = EventKind::audio, .audioId = audioId});
}

// Notes "<name> true" or "<name> <failure>" once the prepare ends.
QCoro::Task<> noteOutcome(QCoro::Task<QVariant> task, std::string name, std::vector<std::string>& finished) {
    try {
        co_await std::move(task);
        finished.push_back(name + " true");
    } catch (const VensaraError& error) {
        finished.push_back(name + " " + error.textForm());
    }
}

// Three overlapping prepares, the middle one failing: each caller sees its own outcome, in call order.
TEST_F(AudioEngineRequests, PreparesRunOneAfterAnotherEachCallerSeeingItsOwnOutcome) {
    storeAudio("a1");
    storeAudio("a2");
    storeAudio("c1");
    std::vector<std::string> finished;
    // A plain function that hands back the coroutine made by noteOutcome and is no coroutine
    // itself, so no suspended frame depends on this lambda's captures.
    const auto watch = [&](QCoro::Task<QVariant> task, std::string name) {
        return noteOutcome(std::move(task), std::move(name), finished);
    };
    // A QCoro task starts at once and goes on when its Task object is dropped, so the outcome is
    // read from the list and not from the returned value.
    watch(engine->prepare(CueList{audioCueOf("a1", "1"), audioCueOf("a2", "2")}), "first");
    // The space makes the identifier invalid, so this run fails without loading anything. The
    // failure must reach neither the run before nor the one after.
    watch(engine->prepare(CueList{audioCueOf("bad id", "3")}), "second");
    watch(engine->prepare(CueList{audioCueOf("c1", "4")}), "third");
    EXPECT_TRUE(finished.empty()) << "the first run waits between its loads";
    loop->drain();
    EXPECT_EQ(finished, (std::vector<std::string>{
                            "first true", "second FormatException: Invalid audio identifier", "third true"}));
    const Calls loads = stub.callsOf({"vn_publish"});
    ASSERT_EQ(loads.size(), 3u);
    // Three loads in call order, a1 and a2 of the first run before c1 of the third: the runs do
    // not mix although all were asked for before the loop went on.
    EXPECT_TRUE(loads[0].starts_with("vn_publish 'a1'") && loads[1].starts_with("vn_publish 'a2'") &&
                loads[2].starts_with("vn_publish 'c1'"));
}

// A close while a decode is on the worker and another run is queued: the engine is shut at once, and the
// close completes only once both callers have been resumed, so that no caller's frame is left waiting on a
// loop that goes with the engine.
TEST_F(AudioEngineRequests, CloseWaitsUntilTheRunsInFlightHaveResumedTheirCallers) {
    storeAudio("a1");
    storeAudio("c1");
    std::vector<std::string> finished;
    const auto watch = [&](QCoro::Task<QVariant> task, std::string name) {
        return noteOutcome(std::move(task), std::move(name), finished);
    };
    watch(engine->prepare(CueList{audioCueOf("a1", "1")}), "first");
    watch(engine->prepare(CueList{audioCueOf("c1", "2")}), "second");
    // follow() keeps the outcome in a shared object, so the test can look at the unfinished close
    // before and after the loop is drained.
    std::shared_ptr<test_support::TaskResult<void>> closed = test_support::follow(engine->close());
    EXPECT_FALSE(closed->done) << "the first run's decode has not resumed yet";
    EXPECT_EQ(stub.callsOf({"vn_shutdown"}).size(), 1u) << "the engine is shut before the runs finish";
    loop->drain();
    EXPECT_TRUE(closed->done);
    // Both runs end with the not-ready failure: the first finds the engine shut when its decode
    // resumes, the second when its turn comes. Neither is dropped without an answer.
    EXPECT_EQ(finished, (std::vector<std::string>{"first Bad state: The audio engine is not ready yet.",
                                                  "second Bad state: The audio engine is not ready yet."}));
    // The decode that was under way must not be handed to an engine that has been shut.
    EXPECT_TRUE(stub.callsOf({"vn_publish"}).empty());
}

TEST_F(AudioEngineRequests, PrepareSendsTheAudioAndBackingCuesOfTheSong) {
    storeAudio("x");
    storeAudio("y");
    // Times become seconds. Cue a starts at 1500 ms = 1.5 s, is cropped by 0.5 s and keeps 4000 -
    // 500 = 3500 ms = 3.5 s. Cue b has no crop and keeps its full 2 s, in its own backing lane.
    // The note cue leads to no scheduled clip.
    const CueList cues{
        Cue(CueData{.id = "m", .timeMs = 0, .kind = EventKind::noteOn}),
        Cue(CueData{.id = "a",
                    .name = "Take",
                    .timeMs = 1500,
                    .kind = EventKind::audio,
                    .audioId = "x",
                    .audioDurationMs = 4000,
                    .offsetMs = 500,
                    .laneId = "backing-1"}),
        Cue(CueData{.id = "b",
                    .name = "Bed",
                    .timeMs = 250,
                    .kind = EventKind::backing,
                    .audioId = "y",
                    .audioDurationMs = 2000,
                    .laneId = "backing-2"}),
    };
    ASSERT_FALSE(run(engine->prepare(cues)).failure);
    stub.clearCalls();
    send({{"action", "start"}, {"time", 0}});
    EXPECT_EQ(stub.callsOf({"vn_schedule"}),
              (Calls{"vn_schedule 'x' 'audio-1' 1.5 0 0.5 3.5", "vn_schedule 'y' 'backing-2' 0.25 0 0 2"}))
        << "an audio cue outside an audio lane plays in audio-1; heard is what is left after the crop";
}

// Songs come and go during a show: the engine's clip slots and memory hold only the latest song's clips.
TEST_F(AudioEngineRequests, PrepareUnloadsClipsTheSongNoLongerUsesAndDecodesNothingTwice) {
    for (const char* id : {"a", "b", "c"}) {
        storeAudio(id);
    }
    send(prepareOf({clip("a", 0), clip("b", 1)}));
    stub.clearCalls();
    send(prepareOf({clip("b", 1), clip("c", 2)}));
    const Calls calls = stub.callsOf({"vn_decode", "vn_publish", "vn_unload"});
    // Exactly three calls, so a second decode of b would fail here. The unload comes last, after
    // the new clip has been published.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].starts_with("vn_decode") && calls[1].starts_with("vn_publish 'c'"));
    EXPECT_EQ(calls[2], "vn_unload 'a'");
}

// A clip that cannot play is said once, by name; the prepare still succeeds.
TEST_F(AudioEngineRequests, PrepareReportsClipsThatAreMissingOrUnreadable) {
    storeAudio("broken");
    stub.answer("vn_publish", "broken", -12);
    const QVariantMap request = prepareOf({clip("gone", 0), clip("broken", 1)});
    EXPECT_EQ(send(request), true);
    EXPECT_EQ(errors, (std::vector<std::string>{"The audio file of \"Clip gone\" is missing.",
                                                "The audio file of \"Clip broken\" cannot be read."}));
    EXPECT_EQ(engine->lastError(), "The audio file of \"Clip broken\" cannot be read.");
    // Only the reports are cleared, not what the controller knows of the two clips, so the second
    // request shows that it remembers having told of them.
    errors.clear();
    EXPECT_EQ(send(request), true);
    EXPECT_TRUE(errors.empty()) << "not again while they stay so";
}

// Stopping is done in two calls: one without a path that ends the input and answers the length
// held, and a second with a path that writes the take. The owner is told only when the take has
// been written.
TEST_F(AudioEngineRequests, RecordStopStoresTheTakeAndTellsTheOwner) {
    int stopped = 0;
    engine->setOnRecordingStopped(hook([&] { ++stopped; }));
    // The input stops first (a stop without a path); only a take that it holds is given a file.
    for (const int held : {0, -1}) {
        SCOPED_TRACE(held);
        stub.answer("vn_record_stop", "(null)", held);
        stub.clearCalls();
        EXPECT_EQ(failureOf({{"action", "recordStop"}}), "Bad state: Nothing was recorded.");
        EXPECT_EQ(stub.calls(), Calls{"vn_record_stop (null)"});
    }
    // A take that cannot be written says why, and stays in the engine for the next stop.
    struct Unwritten {
        int answer;
        std::string why;
    };
    // Two of the answers have a wording of their own; any other is told by its number, so that an
    // unknown error can still be looked up.
    const Unwritten unwritten[] = {
        {-18, "the disk is full"}, {-6, "the file cannot be created"}, {-20, "error -20"}, {-1, "error -1"}};
    // Holds for the call without a path alone and stays in place through the loop, so each case
    // finds a take of 2.5 s. The answer set per case then applies to the call that names a file.
    stub.answer("vn_record_stop", "(null)", 2500);
    for (const Unwritten& c : unwritten) {
        SCOPED_TRACE(c.answer);
        stub.answer("vn_record_stop", c.answer);
        stub.clearCalls();
        const std::string failure = failureOf({{"action", "recordStop"}});
        const Calls calls = stub.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], "vn_record_stop (null)");
        // The file's name is new for each take, so the path is read back from the recorded call.
        // The text before it has 16 characters, and 17 are taken off the length to leave out the
        // closing quote as well.
        const std::string path = calls[1].substr(std::string("vn_record_stop '").size(),
                                                 calls[1].size() - std::string("vn_record_stop ''").size());
        EXPECT_EQ(failure, "Bad state: Could not write " + path + ": " + c.why + ".");
    }
    EXPECT_EQ(stopped, 0);

    stub.answer("vn_record_stop", 2500);
    stub.clearCalls();
    // Now both calls answer 2500. The take comes back with a new identifier, its length in
    // milliseconds and the mark that it was recorded natively.
    const QVariantMap answer = send({{"action", "recordStop"}}).toMap();
    EXPECT_EQ(stopped, 1);
    const std::string id = answer.value("id").toString().toStdString();
    EXPECT_TRUE(AudioStore::validId(id));
    EXPECT_EQ(answer.value("durationMs"), 2500);
    EXPECT_EQ(answer.value("native"), true);
    // The path handed to the engine is worked out from the answered id, which ties the two
    // together: the id must lead to the very file that was written.
    EXPECT_EQ(
        stub.calls(),
        (Calls{"vn_record_stop (null)",
               "vn_record_stop '" + platform::utf8FromPath(store.file(id).replace_extension(".bin")) + "'"}));
}

// An audio folder that cannot be made fails the stop only after the input has stopped.
TEST_F(AudioEngineRequests, RecordStopStopsTheInputBeforeItReservesTheFile) {
    // Replaces the audio folder by a plain file of the same name, so that the folder can neither
    // be found nor made when the take needs its file.
    const std::filesystem::path audioFolder = store.file("a").parent_path();
    std::filesystem::remove_all(audioFolder);
    std::ofstream(audioFolder) << "not a folder";
    stub.clearCalls();
    const std::string failure = failureOf({{"action", "recordStop"}});
    // Only the beginning is compared, because the rest of the text depends on where the test's
    // folder lies.
    EXPECT_TRUE(failure.starts_with("Bad state: Could not create the folder ")) << failure;
    EXPECT_EQ(stub.calls(), Calls{"vn_record_stop (null)"});
}

// The typed calls have to lead to the same native calls as the maps do. ClickSettings has no
// volume here, so the 0.6 in force is sent along.
TEST_F(AudioEngineRequests, ClickSettingsAndRoutesGoThroughTheirRequests) {
    run(engine->settings(ClickSettings{.enabled = true,
                                       .lengthMs = 90500,
                                       .beatIndex = 3,
                                       .beatUnit = 8,
                                       .beatsPerBar = 6,
                                       .bpm = 132,
                                       .beatOriginSeconds = 0.5,
                                       .cymbal = true}));
    run(engine->route("backing-1", AudioRoute{"dev", 2, 1}));
    EXPECT_EQ(stub.calls(), (Calls{"vn_beat_origin 0.5 3", "vn_click_voice 1", "vn_settings 132 1 6 8 0.6",
                                   "vn_lane_route 'backing-1' 'dev' 2 1"}));
    // 90500 ms is 90.5 s: the clip at exactly that time is scheduled and the one at 90.6 s is not.
    // Had the length been taken as 90500 s, both would be.
    send(prepareOf({clip("a", 90.5), clip("b", 90.6)}));
    stub.clearCalls();
    send({{"action", "start"}});
    EXPECT_EQ(stub.callsOf({"vn_schedule"}).size(), 1u) << "the length came as seconds";
}

} // namespace
} // namespace vensara
