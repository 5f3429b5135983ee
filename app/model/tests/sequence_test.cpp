/*
 * Checks the cue and song model: how cues turn into spans, edited copies, MIDI bytes and labels,
 * how a timeline's length follows from its cues, and how a cursor hands out the cues that fall
 * due. Two builders make the cues, one for plain cues with an optional length and one for clips
 * that play part of an audio file. Expected values are literal numbers, so a changed clamp or
 * default shows up as a different result. Tests share no state, but within a cursor test the order
 * of calls matters, because an advance starts where the previous call stopped.
 */
#include "errors.h"
#include "sequence.h"

#include <gtest/gtest.h>

#include <limits>

namespace vensara {
namespace {

Cue cue(std::string id, EventKind kind, Ms time, Ms duration = 0) {
    CueData d;
    d.id = std::move(id);
    // Copied from d.id because the parameter was moved from on the line before and no longer holds
    // a dependable value.
    d.name = d.id;
    d.kind = kind;
    d.timeMs = time;
    d.durationMs = duration;
    return Cue(std::move(d));
}

// Puts the clip on a lane that fits its kind. A duration of 0 states no length of its own, so the
// clip is heard from its offset to the end of its audio.
Cue clip(EventKind kind, Ms time, Ms audio, Ms offset, Ms duration) {
    CueData d;
    d.id = "clip";
    d.kind = kind;
    d.timeMs = time;
    d.audioId = "a1";
    d.audioDurationMs = audio;
    d.offsetMs = offset;
    d.durationMs = duration;
    d.laneId = kind == EventKind::audio ? "audio-1" : "backing-1";
    return Cue(std::move(d));
}

// Keeps the order of the cues, so comparing the result checks their order as well as which ones
// came.
std::vector<std::string> idsOf(const std::vector<Cue>& cues) {
    std::vector<std::string> out;
    for (const auto& c : cues) {
        out.push_back(c.id());
    }
    return out;
}

TEST(EventKind, LabelsNamesAndEventLane) {
    EXPECT_EQ(label(EventKind::note), "Marker");
    EXPECT_EQ(label(EventKind::countIn), "Count in");
    EXPECT_EQ(kindName(EventKind::controlChange), "controlChange");
    EXPECT_EQ(eventKindNamed("metronome"), EventKind::metronome);
    // The lookup is case-sensitive: a capital letter makes the name unknown, which gives nullopt
    // rather than an error.
    EXPECT_EQ(eventKindNamed("Metronome"), std::nullopt);
    int events = 0;
    // Relies on the enumerators running from 0 to kEventKindCount - 1 without gaps. A kind added
    // without a name that leads back to it fails here, and one that counts as an event changes the
    // total of 7 below.
    for (int i = 0; i < kEventKindCount; ++i) {
        const auto kind = static_cast<EventKind>(i);
        EXPECT_EQ(eventKindNamed(kindName(kind)), kind);
        events += isEvent(kind) ? 1 : 0;
    }
    EXPECT_EQ(events, 7);
    EXPECT_EQ(label(CountIn::twoThenFour), "1 2 \u00B7 1 2 3 4");
}

TEST(Cue, SpanOfClipsIsTheHeardPartUpToTheClipEnd) {
    struct Case {
        Ms offset, duration, span;
    };
    // With 5000 ms of audio an offset of 1000 leaves 4000. A duration of 0 takes that whole rest,
    // 3000 fits and is kept, and 9000 is cut back to 4000.
    for (const auto& c : {Case{1000, 0, 4000}, Case{1000, 4000, 4000}, Case{1000, 3000, 3000},
                          Case{1000, 9000, 4000}, Case{0, 0, 5000}}) {
        EXPECT_EQ(clip(EventKind::audio, 0, 5000, c.offset, c.duration).spanMs(), c.span)
            << c.offset << "/" << c.duration;
    }
    EXPECT_EQ(cue("l", EventKind::lyric, 0, 700).spanMs(), 700);
}

TEST(Cue, CopiesMoveCropAndTrim) {
    const Cue audio = clip(EventKind::audio, 2000, 5000, 1000, 3000);
    const Cue moved = audio.at(2500, "audio-2");
    EXPECT_EQ(moved.timeMs(), 2500);
    EXPECT_EQ(moved.laneId(), "audio-2");
    // Without a lane argument the copy stays on the lane of its source.
    EXPECT_EQ(audio.at(10).laneId(), "audio-1");
    EXPECT_EQ(moved.id(), audio.id());

    // At least 1 ms must stay audible, so an offset beyond the audio stops at 5000 - 1 = 4999 and
    // leaves a duration of 1. From below, the offset stops at 0 and the duration at 1.
    const Cue cropped = audio.cropped(9000, 9000);
    EXPECT_EQ(cropped.offsetMs(), 4999);
    EXPECT_EQ(cropped.durationMs(), 1);
    EXPECT_EQ(audio.cropped(-5, 0).offsetMs(), 0);
    EXPECT_EQ(audio.cropped(-5, 0).durationMs(), 1);
    EXPECT_EQ(audio.withSpan(8000).durationMs(), 4000); // bounded by the rest of the clip
    // A section has no audio to bound it, so it takes the 8000 as given.
    EXPECT_EQ(cue("s", EventKind::section, 0, 100).withSpan(8000).durationMs(), 8000);

    // The clip's first sample stays at 1000 on the timeline while its start is trimmed.
    const Cue trimmed = audio.trimmedFrom(2600, 2000);
    EXPECT_EQ(trimmed.timeMs(), 2600);
    // The start moved from 2000 to 2600, so 600 ms more of the audio is skipped: 1000 + 600 =
    // 1600.
    EXPECT_EQ(trimmed.offsetMs(), 1600);
    EXPECT_EQ(trimmed.durationMs(), 2000);
    // A start at 0 would need audio from before the first sample. Both values stop where that
    // sample lies: time 1000, offset 0.
    const Cue before = audio.trimmedFrom(0, 2000);
    EXPECT_EQ(before.timeMs(), 1000);
    EXPECT_EQ(before.offsetMs(), 0);
}

TEST(Cue, AudioLaneAndMidiMessages) {
    EXPECT_EQ(clip(EventKind::audio, 0, 500, 0, 0).at(0, "audio-4").audioLane(), "audio-4");
    // A lane that is not an audio lane falls back to "audio-1".
    EXPECT_EQ(clip(EventKind::audio, 0, 500, 0, 0).at(0, "backing-1").audioLane(), "audio-1");

    CueData d;
    d.kind = EventKind::noteOn;
    const Cue own(d);
    // A cue without listed messages still sends one, made from its own kind and fields; 60, 100
    // and channel 1 are their defaults.
    ASSERT_EQ(own.midiMessages().size(), 1u);
    EXPECT_EQ(own.midiSummary(), "ON#60 / 100 / Ch. 1");
    // Listed messages replace the cue's own one. The summary of a program change leaves out its
    // second value.
    d.messages = {MidiMessage{EventKind::programChange, 2, 5, 0}, MidiMessage{EventKind::noteOff, 16, 1, 0}};
    EXPECT_EQ(Cue(d).midiSummary(), "PC#5 / Ch. 2 \u00B7 OFF#1 / 0 / Ch. 16");
}

TEST(MidiMessage, BytesPerKind) {
    using Bytes = std::vector<std::uint8_t>;
    // The low four bits of the first byte are the channel minus 1: channel 1 gives 0x90, channel
    // 16 gives 0x8F, channel 3 gives 0xB2.
    EXPECT_EQ((MidiMessage{EventKind::noteOn, 1, 60, 100}.bytes()), (Bytes{0x90, 60, 100}));
    EXPECT_EQ((MidiMessage{EventKind::noteOff, 16, 60, 0}.bytes()), (Bytes{0x8F, 60, 0}));
    EXPECT_EQ((MidiMessage{EventKind::controlChange, 3, 7, 127}.bytes()), (Bytes{0xB2, 7, 127}));
    // A program change has a single data byte, so the 99 must not be sent.
    EXPECT_EQ((MidiMessage{EventKind::programChange, 10, 5, 99}.bytes()), (Bytes{0xC9, 5}));
    try {
        MidiMessage{EventKind::tempo, 1, 1, 1}.bytes();
        FAIL() << "a tempo message has no bytes";
    } catch (const StateError& error) {
        EXPECT_EQ(error.textForm(), "Bad state: Not MIDI");
    }
}

TEST(Timecode, FormatsMinutesSecondsAndMilliseconds) {
    // 83456 is 1 * 60000 + 23456. Minutes never roll over into hours, and they grow past two
    // digits when needed.
    EXPECT_EQ(timecode(83456), "01:23.456");
    EXPECT_EQ(timecode(0), "00:00.000");
    EXPECT_EQ(timecode(3600000), "60:00.000");
    EXPECT_EQ(timecode(6000000 + 1), "100:00.001");
}

TEST(ContentEnd, CountsSectionsOnlyInPairsAndNeverOverflows) {
    // Adding the cue's 1000 ms to this start would pass the largest Ms, so the end has to stop at
    // that maximum instead of wrapping round.
    const Ms big = std::numeric_limits<Ms>::max() - 10;
    struct Case {
        const char* what;
        CueList cues;
        Ms end;
    };
    // A lone section is ignored, leaving the lyric's 1000 + 500 = 1500, while two sections count
    // up to 1000 + 80000 = 81000. The clip ends at 2000 + (5000 - 1000) = 6000. A cue without
    // length adds nothing, even at 5000.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"zero-length cues", {cue("a", EventKind::noteOn, 5000)}, 0},
        {"one section",
         {cue("s", EventKind::section, 0, 90000), cue("l", EventKind::lyric, 1000, 500)},
         1500},
        {"two sections",
         {cue("s", EventKind::section, 0, 1000), cue("t", EventKind::section, 1000, 80000)},
         81000},
        {"clip", {clip(EventKind::backing, 2000, 5000, 1000, 0)}, 6000},
        {"huge values", {cue("l", EventKind::lyric, big, 1000)}, std::numeric_limits<Ms>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contentEnd(c.cues), c.end) << c.what;
    }
}

// Without content or a chosen length the timeline lasts 60000. A chosen 200 is raised to 1000,
// content ending at 70500 stretches the default, a longer chosen length wins over content, and
// kMaxTimelineMs caps the result.
TEST(TimelineDuration, ChosenLengthContentAndBounds) {
    EXPECT_EQ(timelineDuration({}), 60000);
    EXPECT_EQ(timelineDuration({}, 200), 1000);
    EXPECT_EQ(timelineDuration({cue("l", EventKind::lyric, 70000, 500)}), 70500);
    EXPECT_EQ(timelineDuration({cue("l", EventKind::lyric, 70000, 500)}, 90000), 90000);
    EXPECT_EQ(timelineDuration({cue("l", EventKind::lyric, std::numeric_limits<Ms>::max() - 1, 5)}),
              kMaxTimelineMs);
}

TEST(Song, CopyWithKeepsIdsAndUnnamedValues) {
    Song song;
    song.id = "s1";
    song.setlistId = "c1";
    song.name = "Opener";
    song.chosenDuration = 90000;
    const Song copy =
        song.copyWith({.name = "Closer", .bpm = 90, .cues = CueList{cue("a", EventKind::noteOn, 0)}});
    EXPECT_EQ(copy.id, "s1");
    EXPECT_EQ(copy.setlistId, "c1");
    EXPECT_EQ(copy.name, "Closer");
    EXPECT_EQ(copy.bpm, 90);
    EXPECT_EQ(copy.chosenDuration, 90000);
    EXPECT_EQ(copy.cues.size(), 1u);
    // Neither the song nor the copy set these, so they show that members left out of copyWith
    // arrive with the source's defaults.
    EXPECT_EQ(copy.beatsPerBar, 4);
    EXPECT_DOUBLE_EQ(copy.metronomeVolume, 0.6);
    EXPECT_TRUE(copy.lanes.sameAs(song.lanes));
}

TEST(SequenceCursor, YieldsEachCueOncePerPassInTimeAndIdOrder) {
    SequenceCursor cursor;
    cursor.setCues({cue("b", EventKind::noteOn, 0), cue("a", EventKind::noteOn, 0),
                    cue("c", EventKind::noteOn, 100), cue("e", EventKind::noteOn, 250),
                    cue("d", EventKind::noteOn, 250)});

    // A seek makes its position inclusive, so the next advance yields cues lying exactly on it.
    // That advance uses them up, and a second one to the same time finds nothing.
    cursor.seek(0);
    EXPECT_EQ(idsOf(cursor.advance(0)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(cursor.advance(0).empty());
    EXPECT_EQ(idsOf(cursor.advance(100)), (std::vector<std::string>{"c"}));
    // Both lie at 250 and were given as e, d; equal times are ordered by id.
    EXPECT_EQ(idsOf(cursor.advance(300)), (std::vector<std::string>{"d", "e"}));

    // Moving backwards yields nothing and re-arms the cursor there.
    EXPECT_TRUE(cursor.advance(50).empty());
    EXPECT_EQ(cursor.position(), 50);
    EXPECT_TRUE(cursor.inclusive());
    // Going back to 50 lets c, d and e fall due a second time, while a and b at 0 still lie behind
    // the new position.
    EXPECT_EQ(idsOf(cursor.advance(250)), (std::vector<std::string>{"c", "d", "e"}));
}

TEST(SequenceCursor, CuesAddedWhileRunningFallDueOnlyAhead) {
    SequenceCursor cursor;
    CueList cues{cue("a", EventKind::noteOn, 100)};
    cursor.setCues(cues);
    EXPECT_EQ(idsOf(cursor.advance(150)), (std::vector<std::string>{"a"}));
    cues =
        cues.pushBack(cue("behind", EventKind::noteOn, 120)).pushBack(cue("ahead", EventKind::noteOn, 200));
    // Replacing the cues keeps the position at 150. The cue at 120 counts as passed and is
    // skipped, and the one at 200 is still to come.
    cursor.setCues(cues);
    EXPECT_EQ(idsOf(cursor.advance(400)), (std::vector<std::string>{"ahead"}));
}

} // namespace
} // namespace vensara
