/*
 * Pins the beat grid that TempoMap computes from tempo, metre, tempo cues and song length, and the
 * lookups and count-ins read from it. Small helpers make cues of one kind, and most tests are
 * tables of inputs with expected results, labelled so a failure names its case. The last tests
 * cover two free functions, snapToStep and metronomeAt, which work without a map.
 */
#include "tempo_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vensara {
namespace {

using ::testing::ElementsAreArray;

// An empty bpm makes a tempo cue that carries no tempo. The id comes from the time alone, so two
// tempo cues at the same time would share an id.
Cue tempoCue(Ms t, std::optional<int> bpm) {
    CueData d;
    d.id = "tempo-" + std::to_string(t);
    d.kind = EventKind::tempo;
    d.timeMs = t;
    d.tempo = bpm;
    return Cue(std::move(d));
}

Cue countInCue(Ms t, std::optional<CountIn> style) {
    CueData d;
    d.id = "count-" + std::to_string(t);
    d.kind = EventKind::countIn;
    d.timeMs = t;
    d.count = style;
    return Cue(std::move(d));
}

Cue metronomeCue(Ms t, std::optional<bool> on) {
    CueData d;
    d.id = "click-" + std::to_string(t);
    d.kind = EventKind::metronome;
    d.timeMs = t;
    d.on = on;
    return Cue(std::move(d));
}

Cue marker(Ms t) {
    CueData d;
    d.id = "marker-" + std::to_string(t);
    d.kind = EventKind::note;
    d.timeMs = t;
    return Cue(std::move(d));
}

TempoMap song120(CueList cues = {}, Ms length = 2000) {
    return TempoMap(120, 4, 4, cues, length);
}

// A beat lasts 60000 / bpm * 4 / beatUnit milliseconds, so 120 BPM gives 500 ms with unit 4 and
// 250 ms with unit 8. A beat belongs to the grid while its time is not past the length.
TEST(TempoMap, BeatsFollowTempoMetreAndChanges) {
    struct Case {
        const char* what;
        int bpm;
        int beatUnit;
        CueList cues;
        Ms length;
        std::vector<Ms> beats;
    };
    // With a change to 60 BPM at 1200, the beat at 1000 still lasts 500 ms; the new length counts
    // from 1500, giving 2500 and 3500. At 140 BPM a beat is about 428.57 ms, so the third beat
    // time rounds from 857.14 to 857, where adding rounded steps of 429 would drift to 858. At 240
    // BPM with unit 16 the step is 62.5 ms, so 62.5 becomes 63 and 187.5 becomes 188.
    const std::vector<Case> cases{
        {"120 BPM 4/4, the beat at the length included", 120, 4, {}, 2000, {0, 500, 1000, 1500, 2000}},
        {"a length between beats", 120, 4, {}, 1999, {0, 500, 1000, 1500}},
        {"beat unit 8 halves the beat", 120, 8, {}, 1000, {0, 250, 500, 750, 1000}},
        {"a change applies from the first beat at or after it",
         120,
         4,
         {tempoCue(1200, 60)},
         4000,
         {0, 500, 1000, 1500, 2500, 3500}},
        {"a change exactly on a beat applies from that beat",
         120,
         4,
         {tempoCue(1000, 60)},
         3000,
         {0, 500, 1000, 2000, 3000}},
        {"each beat rounded from the unrounded running time", 140, 4, {}, 2000, {0, 429, 857, 1286, 1714}},
        {"halves round away from zero", 240, 16, {}, 200, {0, 63, 125, 188}},
        {"a tempo cue without a tempo changes nothing",
         120,
         4,
         {tempoCue(600, std::nullopt)},
         1000,
         {0, 500, 1000}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(TempoMap(c.bpm, 4, c.beatUnit, c.cues, c.length).beats(), ElementsAreArray(c.beats))
            << c.what;
    }
}

TEST(TempoMap, ZeroOrNegativeTempoOrUnitEndsTheGridWithoutDividingByZero) {
    struct Case {
        const char* what;
        int bpm;
        int beatUnit;
        CueList cues;
        Ms length;
        std::vector<Ms> beats;
    };
    // A beat is placed before the length of the next one is needed, so an unusable tempo or unit
    // still leaves the beat it takes effect on: 0 here, or 1000 after the change to zero. With
    // length -1 even the beat at 0 lies past the end.
    const std::vector<Case> cases{
        {"zero tempo", 0, 4, {}, 2000, {0}},
        {"negative tempo", -120, 4, {}, 2000, {0}},
        {"zero beat unit", 120, 0, {}, 2000, {0}},
        {"negative beat unit", 120, -4, {}, 2000, {0}},
        {"a change to zero tempo", 120, 4, {tempoCue(1000, 0)}, 3000, {0, 500, 1000}},
        {"a negative length", 120, 4, {}, -1, {}},
    };
    for (const auto& c : cases) {
        const TempoMap map(c.bpm, 4, c.beatUnit, c.cues, c.length);
        EXPECT_THAT(map.beats(), ElementsAreArray(c.beats)) << c.what;
        EXPECT_FALSE(map.nextBeat(map.lengthMs()).has_value()) << c.what;
    }
    // Tempo and unit are both zero here, and the answer must still be infinity and not NaN.
    EXPECT_TRUE(std::isinf(TempoMap(0, 4, 0, {}, 2000).beatLengthAt(0)));

    // Lookups on a grid without beats answer their documented defaults.
    const TempoMap none(120, 4, 4, {}, -1);
    EXPECT_EQ(none.beatIndexAtOrAfter(100), 0u);
    // With no beat to choose, the time asked about comes back unchanged.
    EXPECT_EQ(none.nearestBeat(123), 123);
    EXPECT_FALSE(none.previousBeat(100).has_value());
    EXPECT_TRUE(none.runFrom(0, 4).empty());
    EXPECT_EQ(none.anchorAt(100), (BeatAnchor{0, 0}));
    EXPECT_FALSE(none.countingInAt({countInCue(1000, CountIn::four)}, 0).has_value());
}

TEST(TempoMap, BeatListIsBoundedAtTwoMillionBeats) {
    // A beat here lasts 200 * 4 / 16 = 50 ms, so the length alone would allow far more beats than
    // memory could hold. The last beat kept has index 1,999,999 and time 99,999,950.
    const TempoMap map(300, 4, 16, {}, std::numeric_limits<Ms>::max());
    ASSERT_EQ(map.beats().size(), 2'000'000u);
    EXPECT_EQ(map.beats().back(), 1'999'999 * 50);
}

TEST(TempoMap, TempoChangesApplyAtTheirTime) {
    // The later change is listed first on purpose: the signature must show the changes in time
    // order, after tempo, beats per bar, beat unit and length.
    const TempoMap map(120, 4, 8, {tempoCue(5000, 90), tempoCue(1200, 60)}, 60000);
    EXPECT_EQ(map.signature(), "120/4/8/60000/1200:60/5000:90");
    EXPECT_EQ(map.bpmAt(1199), 120);
    EXPECT_EQ(map.bpmAt(1200), 60);
    EXPECT_EQ(map.bpmAt(5000), 90);
    EXPECT_DOUBLE_EQ(map.beatLengthAt(0), 250.0);
    EXPECT_DOUBLE_EQ(map.beatLengthAt(1200), 500.0);
}

TEST(TempoMap, FindsBeatsAroundATime) {
    // previousBeat and nextBeat exclude the time itself, while beatIndexAtOrAfter includes it: at
    // 500 they give 0, 1000 and index 1. Beyond either end nearestBeat stays on the outermost
    // beat, but the other two searches return nothing when no beat is left.
    const TempoMap map = song120(); // beats 0, 500, 1000, 1500, 2000
    EXPECT_EQ(map.nearestBeat(250), 500) << "the later of two equally near beats";
    EXPECT_EQ(map.nearestBeat(249), 0);
    EXPECT_EQ(map.nearestBeat(-10), 0);
    EXPECT_EQ(map.nearestBeat(9999), 2000);
    EXPECT_EQ(map.previousBeat(500), 0);
    EXPECT_EQ(map.previousBeat(0), std::nullopt);
    EXPECT_EQ(map.nextBeat(500), 1000);
    EXPECT_EQ(map.nextBeat(2000), std::nullopt);
    EXPECT_EQ(map.beatIndexAtOrAfter(500), 1u);
    EXPECT_EQ(map.beatIndexAtOrAfter(501), 2u);
    EXPECT_EQ(map.beatIndexAtOrAfter(2500), 4u) << "past the end: the last beat";
}

TEST(TempoMap, AnchorsAndRunsStartAtTheBeatAtOrAfter) {
    const TempoMap map = song120({tempoCue(1200, 60)}, 4000); // beats 0, 500, 1000, 1500, 2500, 3500
    EXPECT_EQ(map.anchorAt(1199), (BeatAnchor{0, 0}));
    // The anchor is the beat from which the current tempo counts, with its index, and not the beat
    // nearest to 3000. The change at 1200 takes hold at 1500, which is beat number 3 counted from
    // zero.
    EXPECT_EQ(map.anchorAt(3000), (BeatAnchor{1500, 3}));

    EXPECT_THAT(map.runFrom(600, 3), ElementsAreArray<Ms>({1000, 1500, 2500}));
    // Nine beats are asked for but only two remain, so the run is shorter than requested. From
    // 9000, past the last beat, a run still holds that last beat.
    EXPECT_THAT(map.runFrom(2000, 9), ElementsAreArray<Ms>({2500, 3500}));
    EXPECT_THAT(map.runFrom(9000, 2), ElementsAreArray<Ms>({3500}));
    EXPECT_TRUE(map.runFrom(0, 0).empty());
}

TEST(TempoMap, BeatsForCountInStyles) {
    const TempoMap threeFour(120, 3, 4, {}, 2000);
    EXPECT_EQ(threeFour.beatsFor(CountIn::four), 4);
    EXPECT_EQ(threeFour.beatsFor(CountIn::eight), 8);
    // Four beats for the two slow counts, then one bar of three.
    EXPECT_EQ(threeFour.beatsFor(CountIn::twoThenFour), 7);
}

TEST(TempoMap, CountInSoundsOverTheBeatsLeadingToItsCue) {
    struct Step {
        Ms t;
        std::optional<CountInPhase> phase;
    };
    struct Case {
        const char* what;
        int beatsPerBar;
        CueList cues;
        std::vector<Step> steps;
    };
    // The arguments are not in the order of the CountInPhase fields. beatMs and index name the
    // anchor of the tempo in force, which is why they stay 0 while n falls from 4 to 1.
    const auto count = [](Ms beatMs, std::size_t index, double tempo, int n) {
        return CountInPhase{tempo, index, beatMs, "count", n};
    };
    // Each of the two slow counts spans two beats, hence tempo 60 on a 120 BPM grid, and n counts
    // upwards.
    const auto halves = [](Ms from, int n) { return CountInPhase{60, 0, from, "halves", n}; };
    const auto bar = [](Ms from, int n) { return CountInPhase{120, 0, from, "bar", n}; };
    // For twoThenFour at 4000 in 4/4, the bar takes the last four beats from 2000 and the halves
    // take the four before, from 0. In 3/4 at 3500 the bar has three beats, so it again starts at
    // 2000. In the last case, at 1000 both the cue at 2000 and the one at 2500 are counting, with
    // 2 and 3 beats left; the one listed earlier gives 2. At 3000 the cue at 5000 begins its four.
    const std::vector<Case> cases{
        {"four at 2000",
         4,
         {countInCue(2000, CountIn::four)},
         {{-1, {}},
          {0, count(0, 0, 120, 4)},
          {499, count(0, 0, 120, 4)},
          {500, count(0, 0, 120, 3)},
          {1000, count(0, 0, 120, 2)},
          {1999, count(0, 0, 120, 1)},
          {2000, {}}}},
        {"a style-less cue counts four, with only two beats before it",
         4,
         {countInCue(1000, std::nullopt)},
         {{0, count(0, 0, 120, 2)}, {500, count(0, 0, 120, 1)}, {1000, {}}}},
        {"twoThenFour in 4/4 at 4000",
         4,
         {countInCue(4000, CountIn::twoThenFour)},
         {{0, halves(0, 1)},
          {500, halves(0, 1)},
          {1000, halves(0, 2)},
          {1500, halves(0, 2)},
          {2000, bar(2000, 1)},
          {3500, bar(2000, 4)},
          {4000, {}}}},
        {"twoThenFour in 3/4 at 3500",
         3,
         {countInCue(3500, CountIn::twoThenFour)},
         {{0, halves(0, 1)}, {1500, halves(0, 2)}, {2000, bar(2000, 1)}, {3000, bar(2000, 3)}, {3500, {}}}},
        {"twoThenFour shorter than a bar is all bar",
         4,
         {countInCue(1500, CountIn::twoThenFour)},
         {{0, bar(0, 1)}, {1000, bar(0, 3)}}},
        {"the first cue in list order with a phase wins",
         4,
         {countInCue(5000, CountIn::four), countInCue(2000, CountIn::eight), countInCue(2500, CountIn::four)},
         {{1000, count(0, 0, 120, 2)}, {2000, count(0, 0, 120, 1)}, {3000, count(0, 0, 120, 4)}}},
    };
    for (const auto& c : cases) {
        const TempoMap map(120, c.beatsPerBar, 4, {}, 10000);
        for (const auto& step : c.steps) {
            const auto sounding = map.countingInAt(c.cues, step.t);
            // Equal presence is asserted first because the comparison below dereferences
            // step.phase whenever a count is sounding.
            ASSERT_EQ(sounding.has_value(), step.phase.has_value()) << c.what << " at " << step.t;
            if (sounding) {
                EXPECT_EQ(sounding->phase, *step.phase) << c.what << " at " << step.t;
            }
        }
    }
}

TEST(TempoMap, CountAfterATempoChangeClicksOnTheChangedGrid) {
    // Beats 0, 500, 1000, 1500, 2500, ..., 6500: the count-in runs over 2500 .. 5500.
    const TempoMap map = song120({tempoCue(1200, 60)}, 10000);
    const CueList cues{countInCue(6500, CountIn::four)};
    const auto sounding = map.countingInAt(cues, 2600);
    ASSERT_TRUE(sounding.has_value());
    EXPECT_EQ(sounding->cue.id(), "count-6500");
    // Four beats before 6500 is 2500, so 2600 falls in the first of them and n is 4. The phase
    // carries 60 BPM and the anchor at 1500, index 3, where the changed tempo took hold.
    EXPECT_EQ(sounding->phase, (CountInPhase{60, 3, 1500, "count", 4}));
}

TEST(TempoMap, OfKeepsOneMapWhileTheSignatureStaysTheSame) {
    const CueList cues{tempoCue(5000, 140)};
    const auto first = TempoMap::of(120, 4, 4, cues, 60000);
    EXPECT_EQ(first->signature(), "120/4/4/60000/5000:140");

    const auto again = TempoMap::of(120, 4, 4, cues.pushBack(marker(100)), 60000);
    // Addresses are compared, not contents: an equal but newly built map would fail here.
    EXPECT_EQ(again.get(), first.get()) << "cues that are not tempo changes do not matter";
    EXPECT_EQ(&again->beats(), &first->beats());

    struct Case {
        const char* what;
        int bpm;
        int beatsPerBar;
        int beatUnit;
        CueList cues;
        Ms length;
    };
    // Each entry differs from the first map's inputs in one value only, so leaving that value out
    // of the signature would make its case fail.
    const std::vector<Case> others{
        {"tempo", 121, 4, 4, cues, 60000},
        {"bar", 120, 3, 4, cues, 60000},
        {"unit", 120, 4, 8, cues, 60000},
        {"length", 120, 4, 4, cues, 60001},
        {"change", 120, 4, 4, {tempoCue(5000, 141)}, 60000},
    };
    for (const auto& c : others) {
        const auto map = TempoMap::of(c.bpm, c.beatsPerBar, c.beatUnit, c.cues, c.length);
        EXPECT_NE(map.get(), first.get()) << c.what;
        EXPECT_EQ(TempoMap::of(c.bpm, c.beatsPerBar, c.beatUnit, c.cues, c.length).get(), map.get())
            << c.what;
        // After another map has been requested, the test asks only for an equal signature and not
        // for the same object, so the first map need not still be the one kept.
        EXPECT_EQ(TempoMap::of(120, 4, 4, cues, 60000)->signature(), first->signature()) << c.what;
    }
}

TEST(SnapToStep, RoundsToTheNearestStep) {
    struct Case {
        Ms t;
        double step;
        Ms snapped;
    };
    // 750 / 500 is 1.5 and rounds up to two steps, while -250 is half a step and rounds away from
    // zero to -500. For 140 BPM the step of 428.57 becomes 429, and 1286 is nearest to three of
    // those, 1287. A step that is zero, negative, not finite or rounds to zero leaves the time as
    // it is, as there is nothing to divide by.
    const std::vector<Case> cases{
        {740, 500, 500},
        {750, 500, 1000},
        {-250, 500, -500},
        {1286, 60000.0 / 140, 1287}, // the step itself is rounded
        {740, 0, 740},
        {740, -500, 740},
        {740, std::numeric_limits<double>::quiet_NaN(), 740},
        {740, std::numeric_limits<double>::infinity(), 740},
        {740, 0.4, 740}, // a step that rounds to 0 ms
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapToStep(c.t, c.step), c.snapped) << c.t << " by " << c.step;
    }
}

TEST(MetronomeAt, SwitchesFollowTimeOrder) {
    struct Case {
        const char* what;
        bool flag;
        CueList cues;
        Ms t;
        bool on;
    };
    const CueList onAt3000{metronomeCue(3000, true)};
    // The switch at 5000 comes first in the list, so a walk in list order would end on the one at
    // 3000 and wrongly answer true at 5000. The switch at 4000 has no value, so at 4500 the one at
    // 3000 still holds.
    const CueList unsorted{metronomeCue(5000, false), metronomeCue(3000, true),
                           metronomeCue(4000, std::nullopt)};
    const std::vector<Case> cases{
        {"before the switch", false, onAt3000, 2999, false},
        {"at the switch", false, onAt3000, 3000, true},
        {"no cues keep the flag", true, {}, 3000, true},
        {"a switch without on changes nothing", false, unsorted, 4500, true},
        {"the latest switch wins whatever the list order", false, unsorted, 5000, false},
    };
    for (const auto& c : cases) {
        // The flag is the state before the first switch that carries a value, and it is the answer
        // when no such switch has been reached.
        EXPECT_EQ(metronomeAt(c.cues, c.t, c.flag), c.on) << c.what;
    }
}

} // namespace
} // namespace vensara
