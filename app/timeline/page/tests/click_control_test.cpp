/*
 * Checks when the click is switched, and which count is shown, around counts before a song,
 * count-in cues, tempo and click cues, and edits. A test fills in the fields, makes a transport
 * from them and plays, moving the fixture's clock where time matters. The fake engine logs its
 * calls with their times, and the tests compare those lines and times. At 120 BPM a beat lasts 500
 * ms, so a switch sent half a beat ahead goes out 250 ms before its beat.
 */
#include "transport_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vensara {
namespace {

using test_support::clickCue;
using test_support::countInCue;
using test_support::FakeEngine;
using test_support::tempoCue;
using test_support::TransportFixture;
using Lines = std::vector<std::string>;

// Every lane is at 0 while the click keeps its 0.6, so that a count is heard over a silent song;
// kMix is the same line with the lanes back at 1.
const std::string kMuted =
    "mix audio=0 audio-1=0 backing=0 backing-1=0 chords=0 events=0 lyrics=0 sections=0 click=0.6";
const std::string kMix =
    "mix audio=1 audio-1=1 backing=1 backing-1=1 chords=1 events=1 lyrics=1 sections=1 click=0.6";

class Click : public TransportFixture {
protected:
    // The counts shown, one entry per change, while the clock moves on in 20 ms steps up to `until`.
    std::vector<std::optional<int>> countsUntil(Ms until) {
        // The first entry is the count at the time of the call, which may be none, so an expected
        // list begins with that state and not with the first change.
        std::vector<std::optional<int>> shown{transport->countInBeat()};
        // Stops at the first step at or past `until`: from 0, an `until` of 3530 ends at 3540.
        while (clock->now() < until) {
            advance(20);
            if (transport->countInBeat() != shown.back()) {
                shown.push_back(transport->countInBeat());
            }
        }
        return shown;
    }

    // A new transport playing from 0 over an engine heard `startLead` after it starts; the time it started
    // at.
    Ms playFromTheStart(Ms startLead) {
        // Cleared before the start so that settingsSent lists the calls of this run alone. The
        // clock is not set back, so callers add their expected times to the returned start.
        engine.clear();
        engine.startLeadMs = startLead;
        fields.positionMs = 0;
        const Ms started = clock->now();
        makeTransport();
        play();
        return started;
    }

    // The times at which the click settings were sent, with what they said.
    std::vector<std::pair<Ms, std::string>> settingsSent() const {
        std::vector<std::pair<Ms, std::string>> sent;
        for (const FakeEngine::Call& call : engine.calls()) {
            // A search from position 0 matches only at the start of the line, so a line that
            // merely contains the word is passed over.
            if (call.line.rfind("settings", 0) == 0) {
                sent.emplace_back(call.at, call.line);
            }
        }
        return sent;
    }
};

// The count's click carries "cymbal" and the song's own does not, which is how the tests tell the
// two apart.
const std::string kCountClick = "settings on beat 0 from 0 at 120 4/4 cymbal";

// The count runs from 1500 to its end at 3500 and leads into the song from the playhead at 1200, heard there:
// the engine goes on, the song placed 2300 ms later on its time line half way through the last count beat.
TEST_F(Click, PreRollOfFourBeatsFromTheNextBeatLeadsIntoTheSongFromThePlayhead) {
    fields.liveMode = true;
    fields.countInSetting = CountIn::four;
    // With beats every 500 ms, 1500 is the first beat after this playhead, hence "start 1.5". The
    // offset of 2.3 is the count's end less the playhead, 3500 - 1200.
    fields.positionMs = 1200;
    fields.cues = {test_support::midiCue("first", 1200)};
    makeTransport();
    play();
    EXPECT_TRUE(transport->starting());
    EXPECT_EQ(engine.lines(), (Lines{"prepare", kMuted, "start 1.5", kCountClick}));

    using Count = std::optional<int>;
    // 1980 is the last step before the four beats end at 2000 on the clock, so the next 20 ms step
    // is the one in which the song's first cue must sound.
    EXPECT_EQ(countsUntil(1980), (std::vector<Count>{4, 3, 2, 1}));
    EXPECT_TRUE(transport->playing());
    EXPECT_TRUE(cueLines().empty()) << "the song sounded before the count's end";
    EXPECT_EQ(fields.positionMs, 1200);
    advance(20);
    EXPECT_EQ(transport->countInBeat(), std::nullopt);
    EXPECT_EQ(cueLines(), Lines{"NO OUTPUT  00:01.200  first · Note On"}) << "at the count's end, not later";
    EXPECT_EQ(transport->playStartMs(), 1200);
    EXPECT_EQ(engine.lines(),
              (Lines{"prepare", kMuted, "start 1.5", kCountClick, kCountClick, kCountClick, kCountClick,
                     "start 1.2 offset 2.3", kMix, "settings off beat 0 from 0 at 120 4/4"}));
    const std::vector<FakeEngine::Call>& calls = engine.calls();
    // The beats after the first begin at 500, 1000 and 1500. Half a beat ahead of them is 250, 750
    // and 1250, which the 20 ms steps meet at 260, 760 and 1260; the first click goes out with the
    // start.
    const Ms beatClicks[] = {0, 260, 760, 1260};
    for (std::size_t beat = 0; beat < 4; ++beat) {
        EXPECT_EQ(calls[3 + beat].at, beatClicks[beat]) << "the click of count beat " << beat;
    }
    // Index 7 follows the prepare, the mix, the start and four clicks. Half way from 1500 to 2000
    // is 1750, met by the step at 1760.
    EXPECT_EQ(calls[7].at, 1760) << "the song is placed half way through the last count beat";
}

// A knob turned, an edit saved (its mix and click) and the click switched during the count: the count keeps
// every lane silent and its own click, and the song starts with what was changed.
TEST_F(Click, ChangesDuringThePreRollWaitForTheSong) {
    fields.liveMode = true;
    fields.countInSetting = CountIn::four;
    makeTransport();
    play();
    // At 600 the clicks of two beats have gone out and those due at 750 and 1250 are still to
    // come, so the changes below fall between the count's own sends.
    advance(600);
    fields.metronomeVolume = 0.9;
    transport->startMix();
    // What an edit's save sends after its prepare.
    [[maybe_unused]] QCoro::Task<> mixing = transport->applyMix();
    [[maybe_unused]] QCoro::Task<> clicking = transport->sendTempo(fields.positionMs);
    fields.metronome = true;
    fields.bpmField = "120";
    transport->updateMetronome(true);
    const Lines during = engine.lines();
    EXPECT_EQ(std::count(during.begin(), during.end(), kMuted), 1);
    EXPECT_EQ(engine.linesOf("mix").size(), 1u) << "a mix reached the engine during the count";
    for (const std::string& line : engine.linesOf("settings")) {
        EXPECT_EQ(line, kCountClick) << "the count's click was replaced";
    }
    // Called only to move the clock past the count's end at 2000; the counts it returns are not
    // compared.
    countsUntil(2020);
    ASSERT_TRUE(transport->playing());
    const Lines mixes = engine.linesOf("mix");
    // One is the muted mix from the start, the other goes out with the song and carries the volume
    // of 0.9 set during the count.
    ASSERT_EQ(mixes.size(), 2u);
    EXPECT_EQ(mixes[1],
              "mix audio=1 audio-1=1 backing=1 backing-1=1 chords=1 events=1 lyrics=1 sections=1 click=0.9");
    EXPECT_EQ(engine.linesOf("settings").back(), "settings on beat 0 from 0 at 120 4/4");
}

// The count shows the beat being heard, so an engine heard 30 ms after its start shows nothing until then.
TEST_F(Click, PreRollTwoThenFourCountsHalvesThenTheBarAndSwitchesAheadOfTheBar) {
    using Count = std::optional<int>;
    const struct {
        Ms startLead;
        std::vector<Count> counts;
        Ms barSwitchAt;
    } cases[] = {
        {0, {1, 2, 1, 2, 3, std::nullopt}, 1760},
        {30, {std::nullopt, 1, 2, 1, 2, 3, std::nullopt}, 1780},
    };
    fields.liveMode = true;
    fields.countInSetting = CountIn::twoThenFour;
    // The count is two beats of 1000 ms, clicked at 60 BPM, then a bar of three at 500 ms: 3500 ms
    // in all. The bar begins at 2000, so its switch is due at 1750 and met by the step at 1760.
    // Heard 30 ms late, it is due at 1780, which is itself a step.
    fields.beatsPerBar = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "heard " << c.startLead << " ms after the start");
        const Ms started = playFromTheStart(c.startLead);
        EXPECT_EQ(countsUntil(started + 3500 + c.startLead), c.counts);
        const auto sent = settingsSent();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0],
                  std::make_pair(started, std::string("settings on beat 0 from 0 at 60 3/4 cymbal")));
        const auto bar = std::find_if(sent.begin(), sent.end(), [](const auto& setting) {
            return setting.second == "settings on beat 0 from 2 at 120 3/4 cymbal";
        });
        ASSERT_NE(bar, sent.end());
        EXPECT_EQ(bar->first, started + c.barSwitchAt);
        transport->pause();
    }
}

TEST_F(Click, PlayDuringThePreRollEndsItWithinOneStepAndRestoresTheMix) {
    fields.countInEverywhere = true;
    fields.countInSetting = CountIn::eight;
    makeTransport();
    play();
    // Two clicks have gone out by now, at the start and at 260; the third, due at 750, must not
    // follow once the count is ended.
    advance(500);
    play();
    EXPECT_FALSE(transport->starting());
    advance(20);
    EXPECT_FALSE(transport->playing());
    EXPECT_FALSE(transport->starting());
    EXPECT_EQ(transport->countInBeat(), std::nullopt);
    EXPECT_EQ(engine.lines(), (Lines{"prepare", kMuted, "start 0", kCountClick, kCountClick, "stop", "stop",
                                     kMix, "settings off beat 0 from 0 at 120 4/4"}));
    advance(5000);
    // Far past the end of all eight beats the log still holds just the nine lines above, so
    // nothing of the ended count runs on.
    EXPECT_EQ(engine.lines().size(), 9u);

    // A new start before the ended pre-roll's next step keeps its own audio, mix and count.
    play();
    advance(500);
    play();
    play();
    // Drops the calls of both starts, so that a stop or a mix logged in the next step would be the
    // ended pre-roll tidying up over the new one.
    engine.clear();
    advance(20);
    EXPECT_TRUE(transport->starting());
    EXPECT_EQ(transport->countInBeat(), 8);
    EXPECT_EQ(engine.linesOf("stop"), Lines{});
    EXPECT_EQ(engine.linesOf("mix"), Lines{});
}

TEST_F(Click, FailedPreRollPausesAndReportsSoThatTheNextPlayStartsAgain) {
    fields.liveMode = true;
    fields.countInSetting = CountIn::four;
    engine.failing = {"start"};
    makeTransport();
    play();
    // No clock step comes before these checks: the failed start has already been dealt with when
    // play() returns.
    EXPECT_FALSE(transport->starting());
    EXPECT_FALSE(transport->playing());
    EXPECT_EQ(status(), "Could not start playback: Bad state: boom");
    // The mix and the song's click are put back although the song never sounded; otherwise the
    // lanes would stay muted by the count.
    EXPECT_EQ(engine.lines(), (Lines{"prepare", kMuted, "start 0", "stop", kMix,
                                     "settings off beat 0 from 0 at 120 4/4", "stop"}));

    engine.failing.clear();
    play();
    EXPECT_TRUE(transport->starting());
}

TEST_F(Click, PlayFromTheEndCountsIntoTheSongsStart) {
    fields.liveMode = true;
    fields.countInSetting = CountIn::four;
    fields.lengthMs = 10000;
    // A playhead equal to the length is at the end, so play goes back to 0. That is itself a beat,
    // and the count begins there with no wait for a later one.
    fields.positionMs = 10000;
    makeTransport();
    play();
    EXPECT_EQ(engine.lines()[2], "start 0");
    EXPECT_EQ(transport->countInBeat(), 4);
    EXPECT_EQ(fields.positionMs, 0);
}

// The count-in cue at 4000 counts the four beats before it; the song's own click is off. Each switch goes out
// half a beat before its beat is heard, however long the engine's output takes to be heard.
TEST_F(Click, InSongCountInSwitchesTheClickOnAndOffHalfABeatAheadOfWhatIsHeard) {
    const struct {
        Ms startLead;
        Ms onAt;
        Ms offAt;
    } cases[] = {{0, 1750, 3750}, {45, 1795, 3795}};
    // Four beats of 500 ms before 4000 begin at 2000, so the click is due on at 1750 and off at
    // 3750. An engine heard 45 ms late moves both to 1795 and 3795.
    fields.cues = {countInCue("ci", 4000, CountIn::four)};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "heard " << c.startLead << " ms after the start");
        const Ms started = playFromTheStart(c.startLead);
        // Adding the lead makes the heard position exactly 2000, the count's first beat. The later
        // checks are then at 3500, its last beat, and at 4100, past the cue.
        advance(c.startLead + 2000);
        EXPECT_EQ(transport->countInBeat(), 4);
        advance(1500);
        EXPECT_EQ(transport->countInBeat(), 1);
        advance(600);
        EXPECT_EQ(transport->countInBeat(), std::nullopt);
        const auto sent = settingsSent();
        EXPECT_EQ(sent, (std::vector<std::pair<Ms, std::string>>{
                            {started, "settings off beat 0 from 0 at 120 4/4"},
                            // Counted from its first beat, so that it is silent before it.
                            {started + c.onAt, "settings on beat 4 from 2 at 120 4/4 cymbal"},
                            {started + c.offAt, "settings off beat 0 from 0 at 120 4/4"},
                        }));
        transport->pause();
    }
}

TEST_F(Click, SeekOrEditInsideASoundingCountInAppliesItsClickAgain) {
    fields.cues = {countInCue("ci", 4000, CountIn::four)};
    makeTransport();
    play();
    advance(2500);
    EXPECT_EQ(transport->lastCountInKey(), "ci:count");
    const struct {
        std::string change;
        std::function<void()> act;
    } changes[] = {
        {"seek", [&] { transport->seek(3000); }},
        {"edit", [&] { transport->updateMetronome(); }},
    };
    // The order matters: the edit comes after the seek and finds the song just past 3000. Beat 6
    // begins at 6 x 500 = 3000, so both changes expect the click counted from beat 6 at 3 s.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        engine.clear();
        change.act();
        advance(5);
        EXPECT_EQ(engine.linesOf("settings"), (Lines{"settings off beat 0 from 0 at 120 4/4",
                                                     "settings on beat 6 from 3 at 120 4/4 cymbal"}));
    }
}

TEST_F(Click, TempoAndClickCuesSwitchTheClickAheadOfTheirTime) {
    // From 2000 a beat at 90 BPM lasts about 667 ms, so beats fall near 2667 and 3333. The cue at
    // 3000 is half way between them, which is also half a beat ahead of the next one.
    fields.cues = {clickCue("on", 1000, true), tempoCue("t", 2000, 90), clickCue("off", 3000, false)};
    makeTransport();
    play();
    advance(3100);
    // Half a beat ahead of the beats at 1000 and 2000; the switch off at 3000 lies between two beats.
    EXPECT_EQ(settingsSent(), (std::vector<std::pair<Ms, std::string>>{
                                  {0, "settings off beat 0 from 0 at 120 4/4"},
                                  {750, "settings on beat 0 from 0 at 120 4/4"},
                                  {1750, "settings on beat 4 from 2 at 90 4/4"},
                                  {3000, "settings off beat 4 from 2 at 90 4/4"},
                              }));
    // The cues are reported at their own times; only the click settings run ahead of them.
    EXPECT_EQ(cueLines(), (Lines{"CLICK ON  00:01.000  on · Metronome", "TEMPO  00:02.000  t · Tempo change",
                                 "CLICK OFF  00:03.000  off · Metronome"}));
}

TEST_F(Click, ClickFailuresDuringPlaybackAreReportedAndPlaybackGoesOn) {
    const struct {
        Cue cue;
        std::string report;
    } cases[] = {
        {tempoCue("t", 1000, 90), "Tempo change failed: Bad state: boom"},
        {countInCue("ci", 3000, CountIn::four), "Count-in failed: Bad state: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        engine.failing.clear();
        fields.cues = {c.cue};
        fields.positionMs = 0;
        makeTransport();
        play();
        // Set after play() so that the settings sent at the start go through. Both cases then
        // switch for a beat at 1000, the tempo cue's own time or the first of four beats before
        // 3000, so the failure has come by 1100.
        engine.failing = {"settings"};
        advance(1100);
        EXPECT_EQ(status(), c.report);
        EXPECT_TRUE(transport->playing());
        transport->pause();
    }
}

TEST_F(Click, UpdateMetronomeAppliesAValidTempoAndSwitchesTheClickEvenWithAnInvalidOne) {
    const struct {
        std::string field;
        std::optional<bool> enabled;
        int bpm;
        bool metronome;
        std::string fieldAfter;
        std::optional<std::string> label;
        Lines settings;
        std::string report;
    } cases[] = {
        {" 140 ",
         std::nullopt,
         140,
         false,
         " 140 ",
         "the tempo change",
         {"settings off beat 0 from 0 at 140 4/4"},
         ""},
        {"20",
         std::nullopt,
         20,
         false,
         "20",
         "the tempo change",
         {"settings off beat 0 from 0 at 20 4/4"},
         ""},
        {"301", std::nullopt, 120, false, "120", std::nullopt, {}, "Tempo must be between 20 and 300 BPM."},
        {"12x", std::nullopt, 120, false, "120", std::nullopt, {}, "Tempo must be between 20 and 300 BPM."},
        {"301", true, 120, true, "120", "the metronome", {"settings on beat 0 from 0 at 120 4/4"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Every case starts from the same tempo, click, label, console and counts, since the one
        // before may have changed them.
        fields.bpm = 120;
        fields.metronome = false;
        fields.bpmField = c.field;
        fields.pendingLabel.reset();
        fields.console = PageConsole();
        persists = 0;
        engine.clear();
        makeTransport();
        transport->updateMetronome(c.enabled);
        EXPECT_EQ(fields.bpm, c.bpm);
        EXPECT_EQ(fields.metronome, c.metronome);
        // A valid tempo leaves the text as typed, blanks included, while a refused one puts the
        // tempo in force back in the field.
        EXPECT_EQ(fields.bpmField, c.fieldAfter);
        EXPECT_EQ(fields.pendingLabel, c.label);
        // A change that is labelled is persisted once; a refused tempo alone does neither and
        // sends nothing to the engine.
        EXPECT_EQ(persists, c.label ? 1 : 0);
        EXPECT_EQ(engine.lines(), c.settings);
        EXPECT_EQ(fields.console.lines().empty() ? "" : status(), c.report);
    }
}

TEST_F(Click, BeatPulseFallsFromTheBeatWhileTheClickPlays) {
    fields.metronome = true;
    makeTransport();
    EXPECT_EQ(transport->beatPulse(), 1.0);
    play();
    const struct {
        Ms at;
        // The pulse is 0.55 + 0.45 x exp(-5 x the part of the beat gone by). It is 1 on the beat,
        // about 0.587 half way at 1250 and about 0.553 at 1499, just before it jumps back to 1.
        double pulse;
    } cases[] = {
        {1000, 1.0}, {1250, std::exp(-2.5) * 0.45 + 0.55}, {1499, std::exp(-5.0 * 499 / 500) * 0.45 + 0.55}};
    for (const auto& c : cases) {
        transport->seek(c.at);
        EXPECT_DOUBLE_EQ(transport->beatPulse(), c.pulse) << c.at;
    }
    // With the click off the pulse rests at 1, the same value as before play, even though the song
    // is still playing.
    fields.metronome = false;
    EXPECT_EQ(transport->beatPulse(), 1.0);
}

} // namespace
} // namespace vensara
