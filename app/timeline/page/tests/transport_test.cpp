#include "transport_fixture.h"

#include "errors.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vensara {
namespace {

using test_support::clickCue;
using test_support::clipCue;
using test_support::cueOf;
using test_support::midiCue;
using test_support::TransportFixture;
using Lines = std::vector<std::string>;

const std::string kMixAll =
    "mix audio=1 audio-1=0.5 backing=1 backing-1=1 chords=1 events=1 lyrics=1 sections=1 click=0.6";

class PageTransport : public TransportFixture {
protected:
    void SetUp() override {
        fields.lanes = fields.lanes.map([](const TimelineLane& lane) {
            TimelineLane changed = lane;
            if (lane.id == "audio-1") {
                changed.volume = 0.5;
            }
            return changed;
        });
    }

    // A MIDI cue every `stepMs` from `fromMs` to the song's end, played to the end (for at most `limitMs`):
    // when each went out after Play, checking on the way that the playhead never moves back and that each cue
    // goes out once, in order.
    std::vector<Ms> playRegularMidi(Ms fromMs, Ms stepMs, Ms limitMs) {
        std::vector<Cue> cues;
        Lines expected;
        for (Ms at = fromMs; at < fields.lengthMs; at += stepMs) {
            cues.push_back(midiCue("m" + std::to_string(at), at));
            expected.push_back("NO OUTPUT  " + timecode(at) + "  m" + std::to_string(at) + " · Note On");
        }
        fields.cues = CueList(cues);
        makeTransport();
        const Ms started = clock->now();
        play();
        std::vector<Ms> sentAt;
        Ms playhead = fields.positionMs;
        while (transport->playing() && clock->now() - started < limitMs) {
            advance(5);
            EXPECT_GE(fields.positionMs, playhead);
            playhead = fields.positionMs;
            while (sentAt.size() < cueLines().size()) {
                sentAt.push_back(clock->now() - started);
            }
        }
        EXPECT_FALSE(transport->playing()) << "the song did not reach its end";
        EXPECT_EQ(cueLines(), expected);
        sentAt.resize(cues.size());
        return sentAt;
    }
};

TEST_F(PageTransport, PlaySendsPrepareMixSettingsAndStartInOrder) {
    fields.cues = {clipCue(EventKind::audio, "a1", 0, "audio-2"), midiCue("m1", 100),
                   clipCue(EventKind::audio, "a2", 500, "events"),
                   clipCue(EventKind::backing, "b1", 1000, "backing-1")};
    fields.metronome = true;
    fields.positionMs = 1200;
    play();

    EXPECT_EQ(engine.lines(),
              (Lines{"prepare a1 a2 b1", kMixAll, "settings on beat 0 from 0 at 120 4/4", "start 1.2"}));
    EXPECT_TRUE(transport->playing());
    EXPECT_FALSE(transport->starting());
    EXPECT_EQ(transport->playStartMs(), 1200);
    EXPECT_EQ(transportChanges, 1);
    EXPECT_EQ(status(), "Playing · no MIDI output");
    EXPECT_EQ(console().front(), "[00:01.200] Playing · no MIDI output");
}

// Where a pause or the page going away, while play waits for each of its requests, leaves things.
TEST_F(PageTransport, PlayStopsWhenPausedOrDisposedDuringAnyWait) {
    struct Case {
        int waitsPassed; // the request being waited for: prepare, mix, settings, start
        bool dispose;
        Lines requests;
    };
    const Case cases[] = {
        {0, false, {"prepare", "stop"}},
        {1, false, {"prepare", kMixAll, "stop"}},
        {2, false, {"prepare", kMixAll, "settings off beat 0 from 0 at 120 4/4", "stop"}},
        // The start that completes after the pause is stopped again.
        {3, false, {"prepare", kMixAll, "settings off beat 0 from 0 at 120 4/4", "start 0", "stop", "stop"}},
        {0, true, {"prepare"}},
        {1, true, {"prepare", kMixAll}},
        {2, true, {"prepare", kMixAll, "settings off beat 0 from 0 at 120 4/4"}},
        {3, true, {"prepare", kMixAll, "settings off beat 0 from 0 at 120 4/4", "start 0", "stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "waits passed " << c.waitsPassed << (c.dispose ? ", disposed" : ", paused"));
        engine.clear();
        makeTransport();
        engine.hold(true);
        play();
        for (int i = 0; i < c.waitsPassed; ++i) {
            engine.releaseOne();
        }
        if (c.dispose) {
            transport.reset();
        } else {
            transport->pause();
        }
        engine.releaseAll();
        advance(50);

        EXPECT_EQ(engine.lines(), c.requests);
        if (transport) {
            EXPECT_FALSE(transport->playing());
            EXPECT_FALSE(transport->starting());
            EXPECT_EQ(status(), "Ready. Add cues or press Play to start the timeline.");
        }
    }
}

TEST_F(PageTransport, FailedPreparationOrStartPausesAndReports) {
    const struct {
        std::string failing;
        std::string report;
    } cases[] = {
        {"prepare", "Could not start playback: Bad state: boom"},
        {"mix", "Could not start playback: Bad state: boom"},
        {"settings", "Could not start playback: Bad state: boom"},
        {"start", "Could not start audio: Bad state: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        engine.clear();
        engine.failing = {c.failing};
        makeTransport();
        play();
        EXPECT_FALSE(transport->playing());
        EXPECT_FALSE(transport->starting());
        EXPECT_EQ(status(), c.report);
        EXPECT_EQ(engine.lines().back(), "stop");
    }
}

TEST_F(PageTransport, WithoutAReadyEngineOnlyMidiSongsPlay) {
    const struct {
        bool metronome;
        bool backing;
        std::optional<std::string> lastError;
        bool plays;
        std::string report;
    } cases[] = {
        {false, false, std::nullopt, true, "Playing · no MIDI output"},
        {false, true, std::nullopt, false,
         "Could not start playback: Bad state: Please wait for the audio engine."},
        {true, false, "Could not start audio: Bad state: The audio engine could not be started.", false,
         "Could not start playback: Bad state: Could not start audio: Bad state: The audio engine could not "
         "be "
         "started."},
    };
    engine.isReady = false;
    // The pre-roll needs the engine too: without it Play goes on at once.
    fields.liveMode = true;
    fields.countInSetting = CountIn::four;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        fields.metronome = c.metronome;
        fields.cues = {midiCue("m", 100)};
        if (c.backing) {
            fields.cues = fields.cues.pushBack(clipCue(EventKind::backing, "b", 0, "backing-1"));
        }
        engine.error = c.lastError;
        fields.positionMs = 0;
        fields.console = PageConsole();
        makeTransport();
        play();
        EXPECT_EQ(transport->playing(), c.plays);
        EXPECT_FALSE(transport->starting());
        EXPECT_EQ(status(), c.report);
        advance(100);
        EXPECT_EQ(cueLines(), c.plays ? Lines{"NO OUTPUT  00:00.100  m · Note On"} : Lines{});
        transport->pause();
    }
    EXPECT_EQ(engine.lines(), Lines{});
}

// Also: what each step stores, and Play doing nothing while a take starts or stops.
TEST_F(PageTransport, TickHandsOutEachCueOncePerPassInTimeOrderWithTiesById) {
    fields.cues = {midiCue("b", 10), cueOf(EventKind::note, "mk", 0),  midiCue("a", 10),
                   midiCue("c", 15), cueOf(EventKind::lyric, "l", 20), cueOf(EventKind::chord, "ch", 30)};
    makeTransport();
    const std::string a = "NO OUTPUT  00:00.010  a · Note On";
    const std::string b = "NO OUTPUT  00:00.010  b · Note On";
    const std::string c = "NO OUTPUT  00:00.015  c · Note On";
    const auto playWhileRecordBusy = [&] {
        fields.recordBusy = true;
        play();
        fields.recordBusy = false;
    };
    const struct {
        std::string step;
        std::function<void()> act;
        Lines newLines;
        bool playing;
        int stores;
    } steps[] = {
        {"play while a take starts", playWhileRecordBusy, {}, false, 0},
        {"play at 0", [&] { play(); }, {"MARKER  00:00.000  mk · Marker"}, true, 0},
        {"tick at 5", [&] { advance(5); }, {}, true, 0},
        {"tick at 10", [&] { advance(5); }, {a, b}, true, 0},
        {"tick at 15", [&] { advance(5); }, {c}, true, 0},
        {"pause", [&] { transport->pause(); }, {}, false, 1},
        {"play while a take stops", playWhileRecordBusy, {}, false, 0},
        {"resume at 15", [&] { play(); }, {}, true, 0},
        {"jump back to 10", [&] { transport->jump(10); }, {}, true, 1},
        {"tick at 15 again", [&] { advance(5); }, {a, b, c}, true, 0},
        {"seek forward to 20", [&] { transport->seek(20); }, {}, true, 0},
        {"tick at 25", [&] { advance(5); }, {"LYRIC  00:00.020  l · Lyric"}, true, 0},
        {"tick at 30", [&] { advance(5); }, {"NO OUTPUT  00:00.030  ch · Chord"}, true, 0},
        {"stop", [&] { transport->stop(); }, {}, false, 2},
    };
    std::size_t seen = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        persists = 0;
        s.act();
        const Lines lines = cueLines();
        EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end()), s.newLines);
        seen = lines.size();
        EXPECT_EQ(transport->playing(), s.playing);
        EXPECT_EQ(persists, s.stores);
    }
    EXPECT_EQ(fields.positionMs, 0);
}

// A MIDI output that is chosen and fails in the calls the test names.
class FailingMidi final : public TransportMidi {
public:
    std::set<std::string> failing; // "chosen", "send", "silence"

    bool chosen() const override {
        fail("chosen");
        return true;
    }
    void send(std::span<const std::uint8_t>, Clock::time_point) override { fail("send"); }
    Clock::time_point withdraw(Clock::time_point from) override { return from; }
    void silence() override { fail("silence"); }

private:
    void fail(const std::string& call) const {
        if (failing.contains(call)) {
            throw StateError("boom");
        }
    }
};

TEST_F(PageTransport, MidiFailuresAreReportedAndTheTransportGoesOn) {
    const struct {
        std::string failing;
        std::function<void()> act;
        bool playing;
        std::string report;
        bool consoleLine;
    } cases[] = {
        {"silence", [&] { transport->pause(); }, false, "Could not stop MIDI notes: Bad state: boom", false},
        {"silence", [&] { transport->seek(500); }, true, "Could not release MIDI notes: Bad state: boom",
         true},
        {"chosen", [&] { advance(5); }, true, "MIDI event failed: Bad state: boom", true},
    };
    fields.cues = {midiCue("m", 1000)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        FailingMidi midi;
        fields.positionMs = 0;
        fields.console = PageConsole();
        makeTransport(&midi);
        play();
        midi.failing = {c.failing};
        c.act();
        EXPECT_EQ(transport->playing(), c.playing);
        EXPECT_EQ(status(), c.report);
        const Lines lines = console();
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.ends_with("] " + c.report); }),
                  c.consoleLine);
        midi.failing.clear();
        transport->pause();
        transport.reset();
    }
}

TEST_F(PageTransport, SongEndEmitsItsLastCuesThenPausesAndPlayStartsAgainFromZero) {
    fields.lengthMs = 1000;
    fields.positionMs = 990;
    fields.cues = {cueOf(EventKind::note, "first", 0), midiCue("last", 1000)};
    play();
    advance(5);
    EXPECT_TRUE(transport->playing());
    advance(5);
    EXPECT_FALSE(transport->playing());
    EXPECT_EQ(fields.positionMs, 1000);
    EXPECT_EQ(cueLines(), Lines{"NO OUTPUT  00:01.000  last · Note On"});
    EXPECT_EQ(transportChanges, 2);

    engine.clear();
    play();
    EXPECT_EQ(engine.lines().back(), "start 0");
    EXPECT_EQ(cueLines().back(), "MARKER  00:00.000  first · Marker");
}

TEST_F(PageTransport, StepMovesBetweenJumpPointsWhilePlayingAndByTimeOrBeatWhilePaused) {
    const struct {
        bool playing;
        bool metronome;
        Ms from;
        bool forward;
        bool moved;
        Ms to;
    } cases[] = {
        // Markers at 1000 and 3000: a step back 100 ms after one goes to the one before it.
        {true, false, 3100, false, true, 1000}, {true, false, 3100, true, false, 3100},
        {true, false, 500, false, false, 500},  {true, false, 500, true, true, 1000},
        {false, false, 500, false, true, 0},    {false, false, 9700, true, true, 10000},
        {false, false, 4000, true, true, 5000}, {false, true, 1200, false, true, 1000},
        {false, true, 1200, true, true, 1500},  {false, true, 0, false, false, 0},
    };
    fields.lengthMs = 10000;
    fields.jumpTarget = JumpTarget::markers;
    fields.cues = {cueOf(EventKind::note, "m2", 3000), cueOf(EventKind::note, "m1", 1000)};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.playing ? "playing" : "paused") << (c.metronome ? ", click on" : "") << ", from "
                     << c.from << (c.forward ? " forward" : " back"));
        fields.metronome = c.metronome;
        fields.selectedCueId.reset();
        fields.positionMs = c.from;
        makeTransport();
        if (c.playing) {
            play();
        }
        engine.clear();
        EXPECT_EQ(transport->step(c.forward), c.moved);
        EXPECT_EQ(fields.positionMs, c.to);
        if (c.playing && c.moved) {
            EXPECT_EQ(fields.selectedCueId, c.to == 1000 ? "m1" : "m2");
        }
        if (!c.playing) {
            // A seek while paused leaves the engine alone.
            EXPECT_EQ(engine.lines(), Lines{});
        }
        transport->pause();
    }
}

TEST_F(PageTransport, SeekDuringTheStartPlaysFromWhereTheEngineWasStarted) {
    fields.cues = {midiCue("old", 1000), midiCue("new", 3000)};
    fields.metronome = true;
    fields.positionMs = 1000;
    engine.hold(true);
    play();
    ASSERT_TRUE(engine.releaseOne()); // prepare
    transport->seek(3000);
    engine.releaseAll();
    ASSERT_TRUE(transport->playing());
    EXPECT_EQ(engine.lines().back(), "start 3");
    EXPECT_EQ(transport->playStartMs(), 3000);
    advance(5);
    EXPECT_EQ(cueLines(), Lines{"NO OUTPUT  00:03.000  new · Note On"});
}

TEST_F(PageTransport, SeekWhilePlayingRestartsTheClockAndTellsTheEngine) {
    play();
    advance(500);
    engine.clear();
    transport->seek(2000);
    EXPECT_EQ(engine.lines(), (Lines{"settings off beat 0 from 0 at 120 4/4", "seek 2"}));
    advance(5);
    EXPECT_EQ(fields.positionMs, 2005);

    engine.failing = {"seek"};
    transport->seek(100);
    EXPECT_EQ(status(), "Seek failed: Bad state: boom");
    advance(5);
    EXPECT_EQ(fields.positionMs, 105) << "a failed seek leaves the playhead moving";

    transport->stop();
    EXPECT_FALSE(transport->playing());
    EXPECT_EQ(fields.positionMs, 0);
}

// The engine's output reaches a start or seek position a lead after the request, so cues there wait for it.
TEST_F(PageTransport, PlayHoldsThePlayheadAtThePlayPositionUntilTheEnginesOutputReachesIt) {
    const struct {
        bool ready;
        Ms startLead;
        Ms held;
    } cases[] = {
        {true, 0, 0},     // no lead: at once
        {true, 45, 45},   // a lead as the engine's
        {true, 250, 250}, // the deepest lead waited for
        {true, 251, 0},   // farther behind than any lead: an engine that did not follow
        {false, 45, 0},   // MIDI only
    };
    fields.cues = {midiCue("at", 1000), midiCue("next", 1010)};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ready ? "engine lead " : "no engine, lead ") << c.startLead);
        engine.isReady = c.ready;
        engine.startLeadMs = c.startLead;
        fields.positionMs = 1000;
        fields.console = PageConsole();
        makeTransport();
        const Ms started = clock->now();
        play();
        ASSERT_TRUE(transport->playing());
        while (cueLines().empty() && clock->now() - started <= 300) {
            EXPECT_EQ(fields.positionMs, 1000);
            advance(5);
        }
        EXPECT_EQ(clock->now() - started, c.held);
        EXPECT_EQ(cueLines(), Lines{"NO OUTPUT  00:01.000  at · Note On"});
        advance(10);
        EXPECT_EQ(fields.positionMs, 1010);
        EXPECT_EQ(cueLines().back(), "NO OUTPUT  00:01.010  next · Note On");
        transport->pause();
    }
}

// What is heard, not the system's clock, moves the playhead: here a device whose clock runs 1% slow and whose
// output moves on in 3 ms periods. Each cue goes out once, in order, within a tick and a period of being
// heard, and the playhead never moves back.
TEST_F(PageTransport, PlayheadFollowsWhatIsHeardOfTheEnginesOutput) {
    engine.startLeadMs = 45;
    engine.clockRate = 0.99;
    engine.periodMs = 3;
    fields.lengthMs = 20000;
    const std::vector<Ms> sentAt = playRegularMidi(500, 1000, 30000);
    for (std::size_t i = 0; i < sentAt.size(); ++i) {
        const Ms cueAt = 500 + 1000 * static_cast<Ms>(i);
        const double heardAt = static_cast<double>(cueAt + engine.startLeadMs) / engine.clockRate;
        EXPECT_GE(static_cast<double>(sentAt[i]), heardAt) << cueAt << " went out before it was heard";
        EXPECT_LE(static_cast<double>(sentAt[i]), heardAt + 5 + 3 / engine.clockRate) << cueAt;
    }
}

// A device that stops sounding a second in: the song plays on to its end, each cue at most the wait before
// the stopwatch takes over, a tick and a period late.
TEST_F(PageTransport, PlayheadGoesOnWithTheStopwatchWhileTheEnginesOutputStandsStill) {
    engine.startLeadMs = 45;
    engine.periodMs = 10;
    engine.stallsAt = clock->now() + 1000;
    fields.lengthMs = 3000;
    const std::vector<Ms> sentAt = playRegularMidi(100, 100, 5000);
    for (std::size_t i = 0; i < sentAt.size(); ++i) {
        const Ms heardAt = 100 + 100 * static_cast<Ms>(i) + engine.startLeadMs;
        EXPECT_GE(sentAt[i], heardAt) << heardAt;
        EXPECT_LE(sentAt[i], heardAt + Transport::kEngineStallMs + 5 + engine.periodMs) << heardAt;
    }
}

// A device that stalls for 1.5 s a second in and then plays on from where it stood: MIDI keeps its times
// through the stall, within a tick of where they would lie without it, and afterwards waits for the device,
// lining up with what is heard again within a tick and a period; no cue goes out twice or is skipped.
TEST_F(PageTransport, MidiRunsOnThroughAStallAndLinesUpWithTheOutputWhenItResumes) {
    engine.startLeadMs = 45;
    engine.periodMs = 3;
    engine.stallsAt = clock->now() + 1000;
    engine.resumesAt = clock->now() + 2500;
    fields.lengthMs = 6000;
    const Ms started = clock->now();
    const std::vector<Ms> sentAt = playRegularMidi(100, 100, 10000);
    const Ms stall = *engine.stallsAt - started;
    const Ms stallLength = *engine.resumesAt - *engine.stallsAt;
    const Ms normalLateness = Transport::kTickPeriod.count() + engine.periodMs;
    for (std::size_t i = 0; i < sentAt.size(); ++i) {
        const Ms cueAt = 100 + 100 * static_cast<Ms>(i);
        const Ms onTime = cueAt + engine.startLeadMs;
        if (onTime < stall) {
            EXPECT_GE(sentAt[i], onTime) << cueAt;
            EXPECT_LE(sentAt[i], onTime + normalLateness) << cueAt;
        } else if (onTime < stall + stallLength) {
            EXPECT_GE(sentAt[i], onTime) << cueAt << " went out early during the stall";
            EXPECT_LE(sentAt[i], onTime + normalLateness + Transport::kTickPeriod.count())
                << cueAt << " was held up by the stall";
        } else {
            // Heard the stall's length later than planned: the cues wait for the device.
            const Ms heardAt = onTime + stallLength;
            EXPECT_GE(sentAt[i], heardAt) << cueAt << " went out before it was heard";
            EXPECT_LE(sentAt[i], heardAt + normalLateness) << cueAt;
        }
    }
}

// An output heard farther behind the play position than the page can follow is told once; MIDI then keeps
// the system's time.
TEST_F(PageTransport, AnOutputTooLateToFollowIsReportedOnce) {
    engine.startLeadMs = 400;
    fields.positionMs = 1000;
    makeTransport();
    for (int play = 0; play < 2; ++play) {
        transport->seek(1000);
        this->play();
        ASSERT_TRUE(transport->playing());
        advance(5);
        EXPECT_EQ(fields.positionMs, 1005) << "the playhead waited for the output";
        transport->pause();
    }
    const std::string report =
        "The main output is heard 400 ms late, more than the page can follow: MIDI keeps the system's time.";
    const Lines lines = console();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.ends_with("] " + report); }),
              1);
}

TEST_F(PageTransport, SeekWhilePlayingHoldsThePlayheadUntilTheEngineHasFollowed) {
    const struct {
        Ms answeredAfter;
        Ms sentAfter;
    } cases[] = {
        {0, 45},
        {20, 45}, // the engine's lead runs from the request
        {60, 65}, // answered after the lead: the next tick goes on
    };
    engine.startLeadMs = 45;
    fields.cues = {midiCue("there", 2000)};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "answered after " << c.answeredAfter);
        fields.positionMs = 0;
        fields.console = PageConsole();
        makeTransport();
        play();
        advance(100);
        const Ms seeked = clock->now();
        engine.hold(true);
        transport->seek(2000);
        advance(c.answeredAfter);
        EXPECT_EQ(fields.positionMs, 2000) << "waits for the engine's answer";
        engine.releaseAll();
        while (cueLines().empty() && clock->now() - seeked <= 300) {
            EXPECT_EQ(fields.positionMs, 2000);
            advance(5);
        }
        EXPECT_EQ(clock->now() - seeked, c.sentAfter);
        EXPECT_EQ(cueLines(), Lines{"NO OUTPUT  00:02.000  there · Note On"});
        transport->pause();
    }

    // Only the newest of two seeks the engine has yet to answer sets the playhead moving.
    fields.console = PageConsole();
    play();
    engine.hold(true);
    transport->seek(1000);
    transport->seek(2000);
    engine.releaseOne(); // the first seek's click
    engine.releaseOne(); // the first seek
    advance(100);
    EXPECT_EQ(fields.positionMs, 2000);
    EXPECT_EQ(cueLines(), Lines{});
    engine.releaseAll();
    advance(5);
    EXPECT_EQ(cueLines(), Lines{"NO OUTPUT  00:02.000  there · Note On"});
}

TEST_F(PageTransport, PauseDuringTheHoldCancelsItAndPlayHoldsAnew) {
    const struct {
        std::string when;
        Ms seekTo; // 0: the hold of the start
        bool answered;
        std::string cue;
    } cases[] = {
        {"after the start", 0, true, "NO OUTPUT  00:01.000  start · Note On"},
        {"after an answered seek", 2000, true, "NO OUTPUT  00:02.000  seek · Note On"},
        {"while a seek waits for its answer", 2000, false, "NO OUTPUT  00:02.000  seek · Note On"},
    };
    engine.startLeadMs = 45;
    fields.cues = {midiCue("start", 1000), midiCue("seek", 2000)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        fields.positionMs = 1000;
        makeTransport();
        play();
        if (c.seekTo > 0) {
            advance(100);
            engine.hold(!c.answered);
            transport->seek(c.seekTo);
        }
        const Lines before = cueLines();
        advance(20);
        transport->pause();
        engine.releaseAll();
        advance(100);
        EXPECT_FALSE(transport->playing());
        EXPECT_EQ(cueLines(), before);
        EXPECT_EQ(fields.positionMs, c.seekTo > 0 ? c.seekTo : 1000);

        play();
        advance(40);
        EXPECT_EQ(cueLines(), before);
        advance(5);
        EXPECT_EQ(cueLines().back(), c.cue);
        transport->pause();
    }
}

// A chosen MIDI output that holds what is handed to it, as the real one's thread does: each message with its
// due time, until taken back; what is due by a time has gone out by then.
class QueuedMidi final : public TransportMidi {
public:
    struct Handed {
        std::uint8_t note;
        Clock::time_point due;
    };
    std::vector<Handed> handed;
    int silenced = 0;

    bool chosen() const override { return true; }
    void send(std::span<const std::uint8_t> message, Clock::time_point due) override {
        handed.push_back({message[1], due});
    }
    Clock::time_point withdraw(Clock::time_point from) override {
        std::erase_if(handed, [&](const Handed& h) { return h.due > from; });
        return from;
    }
    void silence() override { ++silenced; }

    std::vector<int> notesDueBy(Clock::time_point until) const {
        std::vector<int> notes;
        for (const Handed& h : handed) {
            if (h.due <= until) {
                notes.push_back(h.note);
            }
        }
        return notes;
    }
};

// Each cue goes over within the look-ahead, before its time and with its time on the monotonic clock, and
// out once: across tick boundaries, and when a pause, a seek or an edit takes back what has not gone out.
TEST_F(PageTransport, CuesGoOverAheadWithTheirTimesAndOutOnceWhateverTakesThemBack) {
    // A cue every 7 ms, so that the ticks fall between them and on them.
    constexpr Ms kStepMs = 7;
    constexpr int kCues = 50; // within the console's cue lines
    std::vector<Cue> cues;
    for (int i = 0; i < kCues; ++i) {
        cues.push_back(midiCue("m" + std::to_string(100 + i), i * kStepMs,
                               {{EventKind::noteOn, 1, static_cast<int>(i), 100}}));
    }
    const struct {
        std::string action;
        std::function<void()> act;
        bool playAgain;
        // What is left out: the cues from the first up to the second (the seek's), none otherwise.
        std::pair<int, int> skipped;
    } cases[] = {
        {"nothing", nullptr, false, {0, 0}},
        {"pause", [&] { transport->pause(); }, true, {0, 0}},
        // At 105 ms, after cue 15, to cue 35.
        {"seek ahead", [&] { transport->seek(35 * kStepMs); }, false, {16, 35}},
        {"edit", [&] { transport->takeCues(); }, false, {0, 0}},
        {"edit at the playhead", [&] { transport->takeCues(true); }, false, {0, 0}},
    };
    // A MIDI-only song without an engine plays on the stopwatch, which the look-ahead runs on.
    engine.isReady = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QueuedMidi midi;
        fields.cues = CueList(cues);
        fields.lengthMs = kCues * kStepMs;
        fields.positionMs = 0;
        fields.console = PageConsole();
        makeTransport(&midi);
        const auto origin = clock->monotonicNow();
        play();
        const Ms startedAt = clock->now();
        std::size_t seen = 0;
        bool acted = false;
        while (transport->playing()) {
            // Each cue handed over in this tick, once, no later than its time.
            for (; seen < midi.handed.size(); ++seen) {
                const int note = midi.handed[seen].note;
                EXPECT_GE(midi.handed[seen].due, clock->monotonicNow()) << "cue " << note;
                EXPECT_LE(note * kStepMs, fields.positionMs + Transport::kLookAheadMs) << "cue " << note;
            }
            if (c.act && !acted && fields.positionMs >= 15 * kStepMs - 3) {
                acted = true;
                c.act();
                // Nothing left that is not due yet.
                EXPECT_EQ(midi.notesDueBy(clock->monotonicNow()).size(), midi.handed.size());
                seen = midi.handed.size();
                if (c.playAgain) {
                    advance(500);
                    EXPECT_EQ(midi.handed.size(), seen);
                    transport->play();
                }
            }
            advance(5);
        }
        std::vector<int> expected;
        Lines lines;
        for (int i = 0; i < kCues; ++i) {
            if (i < c.skipped.first || i >= c.skipped.second) {
                expected.push_back(i);
                lines.push_back("MIDI  " + timecode(i * kStepMs) + "  m" + std::to_string(100 + i) +
                                " · Note On");
            }
        }
        EXPECT_EQ(midi.notesDueBy(clock->monotonicNow()), expected);
        EXPECT_EQ(cueLines(), lines);
        // Without an interruption, each due time is the cue's on the stopwatch that started at Play.
        if (!c.act) {
            for (const QueuedMidi::Handed& h : midi.handed) {
                EXPECT_EQ(h.due, origin + std::chrono::milliseconds(startedAt + h.note * kStepMs));
            }
        }
    }
}

} // namespace
} // namespace vensara
