/*
 * Checks the stored JSON form of cues, MIDI messages and songs in both directions. Text is parsed
 * and read with fromJson, then compared through the getters or written again with toJson. Two
 * kinds of refusal are kept apart: a missing key or a wrong type raises ArgumentError, while a cue
 * or message whose values are out of range raises FormatError. The cues in kGoldenCues serve
 * several tests by index, so their order matters. The last test checks that checkStoredForm, which
 * works on a cue directly, gives the same verdict as writing the cue and reading it back.
 */
#include "errors.h"
#include "sequence.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace vensara {
namespace {

Cue cueOf(const std::string& text) {
    return Cue::fromJson(Json::parse(text));
}

// One cue of each kind, written out in the stored form.
const std::vector<std::string> kGoldenCues = {
    R"({"id":"c1","name":"Kick","timeMs":1000,"kind":"noteOn","channel":1,"number":60,"value":100,)"
    R"("laneId":"events","messages":[{"kind":"noteOn","channel":1,"number":60,"value":100},)"
    R"({"kind":"controlChange","channel":16,"number":127,"value":0}]})",
    R"({"id":"c2","name":"Stop","timeMs":0,"kind":"noteOff","channel":2,"number":0,"value":0,)"
    R"("laneId":"events","messages":[{"kind":"noteOff","channel":2,"number":0,"value":0}]})",
    R"({"id":"c3","name":"Filter","timeMs":5,"kind":"controlChange","channel":3,"number":74,"value":64,)"
    R"("laneId":"events","messages":[{"kind":"controlChange","channel":3,"number":74,"value":64}]})",
    R"({"id":"c4","name":"Patch","timeMs":7,"kind":"programChange","channel":10,"number":5,"value":0,)"
    R"("laneId":"events","messages":[{"kind":"programChange","channel":10,"number":5,"value":0}]})",
    R"({"id":"a1","name":"Intro","timeMs":2500,"kind":"audio","channel":1,"number":60,"value":100,)"
    R"("laneId":"audio-2","durationMs":3000,"offsetMs":500,"audioId":"clip_01-A","audioDurationMs":31000})",
    R"({"id":"m1","name":"Verse","timeMs":2000,"kind":"note","channel":1,"number":60,"value":100,)"
    R"("note":"Watch the singer"})",
    R"({"id":"b1","name":"Drums","timeMs":0,"kind":"backing","channel":1,"number":60,"value":100,)"
    R"("laneId":"backing-2","durationMs":0,"audioId":"drums","audioDurationMs":3600000})",
    R"({"id":"l1","name":"Café – au lait","timeMs":4000,"kind":"lyric","channel":1,"number":60,"value":100,)"
    R"("durationMs":1500})",
    R"({"id":"h1","name":"Am7","timeMs":4000,"kind":"chord","channel":1,"number":60,"value":100,)"
    R"("durationMs":1})",
    R"({"id":"t1","name":"Slower","timeMs":8000,"kind":"tempo","channel":1,"number":60,"value":100,)"
    R"("laneId":"events","tempo":90})",
    R"({"id":"k1","name":"Count","timeMs":0,"kind":"countIn","channel":1,"number":60,"value":100,)"
    R"("laneId":"events","count":"twoThenFour","beats":8})",
    R"({"id":"s1","name":"Chorus","timeMs":16000,"kind":"section","channel":1,"number":60,"value":100,)"
    R"("durationMs":3600000})",
    R"({"id":"n1","name":"Click off","timeMs":9000,"kind":"metronome","channel":1,"number":60,"value":100,)"
    R"("laneId":"events","on":false})",
};

TEST(CueJson, EveryKindReadsAndWritesBackTheSameText) {
    // Together with the flags below, this makes a newly added kind fail until it has a golden cue.
    // The count alone would miss one kind listed twice and another left out.
    ASSERT_EQ(kGoldenCues.size(), static_cast<std::size_t>(kEventKindCount));
    std::vector<bool> seen(kEventKindCount);
    for (const auto& text : kGoldenCues) {
        const Cue cue = cueOf(text);
        seen[static_cast<std::size_t>(cue.kind())] = true;
        // Comparing the text, not parsed values, also fixes the order of the keys and which keys
        // are left out.
        EXPECT_EQ(cue.toJson().dump(), text);
    }
    EXPECT_EQ(seen, std::vector<bool>(kEventKindCount, true));
}

TEST(CueJson, ReadsTheFieldsOfTheStoredForm) {
    // Index 4 is the audio cue, and index 0 below is the cue with two messages.
    const Cue audio = cueOf(kGoldenCues[4]);
    EXPECT_EQ(audio.id(), "a1");
    EXPECT_EQ(audio.timeMs(), 2500);
    EXPECT_EQ(audio.laneId(), "audio-2");
    EXPECT_EQ(audio.audioId(), "clip_01-A");
    EXPECT_EQ(audio.audioDurationMs(), 31000);
    EXPECT_EQ(audio.offsetMs(), 500);
    EXPECT_EQ(audio.durationMs(), 3000);
    const Cue midi = cueOf(kGoldenCues[0]);
    // The second message sits on the limits: channel 16 and number 127 are the highest allowed,
    // value 0 the lowest.
    EXPECT_EQ(midi.messages(), (std::vector<MidiMessage>{{EventKind::noteOn, 1, 60, 100},
                                                         {EventKind::controlChange, 16, 127, 0}}));
}

// The required keys of a cue of `kind`, with the keys of `patch` merged in (a null removes a key).
Json cueWith(const char* kind, const char* patch) {
    Json map = Json::parse(R"({"id":"c","name":"n","timeMs":0,"channel":1,"number":60,"value":100})");
    map["kind"] = kind;
    // The patch comes last, so it can also replace a required key. It must be a JSON object,
    // because merge_patch puts any other value in place of the whole map. Lists inside it replace,
    // they don't merge.
    map.merge_patch(Json::parse(patch));
    return map;
}

// A null pointer and not a text, because the test branches on it to choose which exception to
// expect.
constexpr const char* kArgumentError = nullptr;
constexpr const char* kInvalidCue = "Invalid cue";

struct BadCue {
    const char* what;
    const char* kind;
    const char* patch;
    const char* formatMessage; // kArgumentError when the read fails on a key's type instead
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCue. Without it a failing case would be shown as raw bytes instead of its description.
void PrintTo(const BadCue& bad, std::ostream* out) {
    *out << bad.what;
}

class CueJsonRefuses : public testing::TestWithParam<BadCue> {};

TEST_P(CueJsonRefuses, WithTheRightKindOfError) {
    const BadCue& bad = GetParam();
    const Json map = cueWith(bad.kind, bad.patch);
    // FAIL() returns from the test when the cue is accepted. An exception that the handler doesn't
    // match leaves the body and GoogleTest reports it as a failure, so the wrong kind of error
    // can't pass.
    if (bad.formatMessage) {
        try {
            Cue::fromJson(map);
            FAIL() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), bad.formatMessage);
        }
    } else {
        try {
            Cue::fromJson(map);
            FAIL() << "accepted";
        } catch (const ArgumentError& e) {
            // The JSON library's own messages contain "json.exception"; its type errors must come
            // out as ArgumentError with wording of the program's own.
            EXPECT_EQ(e.message().find("json.exception"), std::string::npos) << e.message();
        }
    }
}

// Cases with a null message fail on a missing key, a wrong type or an unknown kind; the rest have
// usable types but values out of range. Many sit one step past a limit: 99 and 31001 ms for audio,
// 3600001 for backing, an offset equal to the clip's length. 4294967297 is 2^32 + 1 and 4294967416
// is 2^32 + 120, so cutting them to 32 bits before the check would turn them into a valid channel
// 1 and tempo 120. Tempo 19.4 rounds to 19, below the lowest tempo of 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, CueJsonRefuses,
    testing::Values(
        BadCue{"no id", "note", R"({"id":null})", kArgumentError},
        BadCue{"no time", "note", R"({"timeMs":null})", kArgumentError},
        BadCue{"no value", "note", R"({"value":null})", kArgumentError},
        BadCue{"name a number", "note", R"({"name":5})", kArgumentError},
        BadCue{"time with a fraction", "note", R"({"timeMs":1.5})", kArgumentError},
        BadCue{"channel as a float", "note", R"({"channel":1.0})", kArgumentError},
        BadCue{"number as text", "note", R"({"number":"1"})", kArgumentError},
        BadCue{"unknown kind", "drum", "{}", kArgumentError},
        BadCue{"lane id a number", "note", R"({"laneId":3})", kArgumentError},
        BadCue{"audio length as a float", "audio", R"({"audioId":"x","audioDurationMs":1000.0})",
               kArgumentError},
        BadCue{"tempo as text", "tempo", R"({"tempo":"fast"})", kArgumentError},
        BadCue{"on as text", "metronome", R"({"on":"yes"})", kArgumentError},
        BadCue{"messages not a list", "noteOn", R"({"messages":{}})", kArgumentError},
        BadCue{"message not a map", "noteOn", R"({"messages":[7]})", kArgumentError},
        BadCue{"message without value", "noteOn",
               R"({"messages":[{"kind":"noteOn","channel":1,"number":1}]})", kArgumentError},
        BadCue{"negative time", "note", R"({"timeMs":-1})", kInvalidCue},
        BadCue{"channel 0", "note", R"({"channel":0})", kInvalidCue},
        BadCue{"channel 17", "noteOn", R"({"channel":17})", kInvalidCue},
        BadCue{"channel that wraps to 1 in 32 bits", "note", R"({"channel":4294967297})", kInvalidCue},
        BadCue{"number 128", "note", R"({"number":128})", kInvalidCue},
        BadCue{"value -1", "note", R"({"value":-1})", kInvalidCue},
        BadCue{"audio without id", "audio", R"({"audioDurationMs":1000})", kInvalidCue},
        BadCue{"audio id with a blank", "audio", R"({"audioId":"a b","audioDurationMs":1000})", kInvalidCue},
        BadCue{"empty audio id", "backing", R"({"audioId":"","audioDurationMs":1000})", kInvalidCue},
        BadCue{
            "audio id of 81 characters", "backing",
            R"({"audioId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
            R"("audioDurationMs":1000})",
            kInvalidCue},
        BadCue{"audio of 99 ms", "audio", R"({"audioId":"x","audioDurationMs":99})", kInvalidCue},
        BadCue{"audio of 31001 ms", "audio", R"({"audioId":"x","audioDurationMs":31001})", kInvalidCue},
        BadCue{"backing past an hour", "backing", R"({"audioId":"x","audioDurationMs":3600001})",
               kInvalidCue},
        BadCue{"offset at the clip's end", "audio",
               R"({"audioId":"x","audioDurationMs":1000,"offsetMs":1000})", kInvalidCue},
        BadCue{"negative offset", "audio", R"({"audioId":"x","audioDurationMs":1000,"offsetMs":-1})",
               kInvalidCue},
        BadCue{"heard part longer than the clip", "backing",
               R"({"audioId":"x","audioDurationMs":1000,"durationMs":1001})", kInvalidCue},
        BadCue{"lyric without length", "lyric", "{}", kInvalidCue},
        BadCue{"section past an hour", "section", R"({"durationMs":3600001})", kInvalidCue},
        BadCue{"tempo cue without tempo", "tempo", "{}", kInvalidCue},
        BadCue{"tempo 301", "tempo", R"({"tempo":301})", kInvalidCue},
        BadCue{"tempo 19.4", "tempo", R"({"tempo":19.4})", kInvalidCue},
        BadCue{"huge tempo", "tempo", R"({"tempo":1e300})", kInvalidCue},
        BadCue{"tempo beyond 32 bits", "tempo", R"({"tempo":4294967416})", kInvalidCue},
        BadCue{"huge tempo on a marker", "note", R"({"tempo":-1e300})", kInvalidCue},
        BadCue{"count-in without count or beats", "countIn", "{}", kInvalidCue},
        BadCue{"count-in with an unknown name and beats as text", "countIn",
               R"({"count":"five","beats":"8"})", kInvalidCue},
        BadCue{"metronome cue without on", "metronome", "{}", kInvalidCue},
        BadCue{"message of a kind that is not MIDI", "noteOn",
               R"({"messages":[{"kind":"tempo","channel":1,"number":1,"value":1}]})",
               "Invalid MIDI message"}));

TEST(CueJson, RefusesAValueThatIsNotAMap) {
    // A value of the wrong shape counts as a wrong type, hence ArgumentError and not FormatError.
    EXPECT_THROW(Cue::fromJson(Json::parse("[1]")), ArgumentError);
    EXPECT_THROW(MidiMessage::fromJson(Json::parse("7")), ArgumentError);
}

TEST(CueJson, MessageErrorsSayWhatIsWrong) {
    // Catches the common base class, so both kinds of error come back as text and the prefix tells
    // them apart.
    const auto refusal = [](const char* text) {
        try {
            MidiMessage::fromJson(Json::parse(text));
        } catch (const VensaraError& e) {
            return e.textForm();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal(R"({"kind":"tempo","channel":1,"number":1,"value":1})"),
              "FormatException: Invalid MIDI message");
    EXPECT_EQ(refusal(R"({"kind":"noteOn","channel":17,"number":1,"value":1})"),
              "FormatException: Invalid MIDI message");
    EXPECT_EQ(refusal(R"({"kind":"noteOn","channel":1,"number":1,"value":128})"),
              "FormatException: Invalid MIDI message");
    // Type errors name the key at fault, while range errors above give one general message. The
    // fraction is refused for its type, although 1.5 lies within the range of a number.
    EXPECT_EQ(refusal(R"({"kind":"noteOn","channel":1,"number":1.5,"value":1})"),
              "Invalid argument(s): MIDI message \"number\" must be an integer");
    EXPECT_EQ(refusal(R"({"kind":"noteOn","channel":1,"number":1})"),
              "Invalid argument(s): MIDI message \"value\" is missing");
    // Number 0 and value 127 are at the ends of their ranges and still accepted.
    EXPECT_EQ(refusal(R"({"kind":"noteOn","channel":1,"number":0,"value":127})"), "accepted");
}

TEST(CueJson, ReadsTempoAndCountInLeniently) {
    // The tempo is rounded before its range is checked: 119.5 becomes 120, and 300.4 becomes 300
    // and passes although it is above the limit of 300 as written.
    EXPECT_EQ(Cue::fromJson(cueWith("tempo", R"({"tempo":119.5})")).tempo(), 120);
    EXPECT_EQ(Cue::fromJson(cueWith("tempo", R"({"tempo":20})")).tempo(), 20);
    EXPECT_EQ(Cue::fromJson(cueWith("tempo", R"({"tempo":300.4})")).tempo(), 300);

    // A known name in "count" wins over "beats", so "twoThenFour" with 8 beats stays twoThenFour.
    // Without a known name the beats decide: 5 gives four, while 8, 8.5 and 12 give eight. Odd
    // beats are matched to a style here, not refused.
    const struct {
        const char* keys;
        CountIn style;
    } counts[] = {
        {R"({"beats":8})", CountIn::eight},
        {R"({"beats":5})", CountIn::four},
        {R"({"beats":8.5})", CountIn::eight},
        {R"({"count":"twoThenFour","beats":8})", CountIn::twoThenFour},
        {R"({"count":"eight","beats":4})", CountIn::eight},
        {R"({"count":"bogus","beats":12})", CountIn::eight},
        {R"({"count":"four"})", CountIn::four},
    };
    for (const auto& c : counts) {
        EXPECT_EQ(Cue::fromJson(cueWith("countIn", c.keys)).count(), c.style) << c.keys;
    }
    // Only count-in cues read a style.
    EXPECT_EQ(Cue::fromJson(cueWith("note", R"({"count":"eight"})")).count(), std::nullopt);
}

TEST(CueJson, AudioLengthLimitDependsOnTheKind) {
    // One millisecond over the limit for an audio cue; the same keys are accepted on a backing
    // cue, which may last up to an hour.
    const char* clip = R"({"audioId":"x","audioDurationMs":31001})";
    EXPECT_THROW(Cue::fromJson(cueWith("audio", clip)), FormatError);
    EXPECT_EQ(Cue::fromJson(cueWith("backing", clip)).audioDurationMs(), 31001);
    // 80 characters is the longest id accepted, and the 100 ms below is the shortest audio; the
    // table of refusals has 81 and 99.
    const std::string longestId(80, 'Z');
    Json longest = cueWith("backing", R"({"audioDurationMs":100})");
    longest["audioId"] = longestId;
    EXPECT_EQ(Cue::fromJson(longest).audioId(), longestId);
}

TEST(CueJson, MidiCueWithoutMessagesIsWrittenWithItsOwnMessage) {
    CueData d;
    d.id = "c";
    d.kind = EventKind::controlChange;
    d.channel = 4;
    d.number = 7;
    d.value = 90;
    const Json written = Cue(d).toJson();
    // No messages were set, so toJson writes one made from the cue's own kind, channel, number and
    // value. Reading the form back then gives a cue with that one message.
    EXPECT_EQ(written["messages"].dump(), R"([{"kind":"controlChange","channel":4,"number":7,"value":90}])");
    EXPECT_EQ(Cue::fromJson(written).messages(),
              (std::vector<MidiMessage>{{EventKind::controlChange, 4, 7, 90}}));
}

// Found by fuzzing: a length on a MIDI cue lengthened the song it was read into, and the song written back
// then read to its old length.
TEST(CueJson, LengthsThatTheStoredFormDropsAreNotRead) {
    const Cue midi = cueOf(R"({"id":"c0","name":"On","timeMs":0,"kind":"noteOn","channel":1,"number":60,)"
                           R"("value":100,"durationMs":8429,"offsetMs":5,"audioDurationMs":9000})");
    // A noteOn cue is written without these three lengths, so reading has to drop them as well, or
    // the cue would change on its next trip through the stored form.
    EXPECT_EQ(midi.durationMs(), 0);
    EXPECT_EQ(midi.offsetMs(), 0);
    EXPECT_EQ(midi.audioDurationMs(), 0);
    // If the 8429 were kept, the cue would reach past the 8000 passed in and lengthen the song.
    EXPECT_EQ(timelineDuration(CueList({midi}), 8000), 8000);

    const Cue section = cueOf(R"({"id":"s","name":"Verse","timeMs":0,"kind":"section","channel":1,)"
                              R"("number":60,"value":100,"durationMs":8429,"offsetMs":5})");
    // A section keeps its length but has no offset into a clip, so the 5 is dropped.
    EXPECT_EQ(section.durationMs(), 8429);
    EXPECT_EQ(section.offsetMs(), 0);
    const Cue clip =
        cueOf(R"({"id":"a","name":"Clip","timeMs":0,"kind":"audio","channel":1,"number":60,)"
              R"("value":100,"durationMs":800,"offsetMs":100,"audioId":"a1","audioDurationMs":1000})");
    // An audio cue stores all three. The values fit together: 100 of offset and 800 heard stay
    // within the clip's 1000.
    EXPECT_EQ(std::tuple(clip.durationMs(), clip.offsetMs(), clip.audioDurationMs()),
              std::tuple(800, 100, 1000));
}

TEST(CueJson, LaneIdIsWrittenOnlyWhereTheKindLeavesAChoice) {
    CueData marker;
    marker.id = "m";
    marker.kind = EventKind::note;
    marker.laneId = "backing-3";
    const Json markerJson = Cue(marker).toJson();
    // A marker's lane is not written, so the "backing-3" set above is lost and reading supplies
    // "backing-1".
    EXPECT_FALSE(markerJson.contains("laneId"));
    EXPECT_EQ(Cue::fromJson(markerJson).laneId(), "backing-1");

    CueData audio;
    audio.id = "a";
    audio.kind = EventKind::audio;
    audio.audioId = "x";
    audio.audioDurationMs = 1000;
    audio.laneId = "backing-2";
    // An audio cue can't sit on a backing lane, so the first audio lane is written instead.
    EXPECT_EQ(Cue(audio).toJson()["laneId"], "audio-1");

    CueData tempo;
    tempo.id = "t";
    tempo.kind = EventKind::tempo;
    tempo.laneId = "lyrics";
    // The lane "lyrics" gives way to "events" for a tempo cue, and the tempo that was not set is
    // written as 120.
    EXPECT_EQ(Cue(tempo).toJson().dump(), R"({"id":"t","name":"","timeMs":0,"kind":"tempo","channel":1,)"
                                          R"("number":60,"value":100,"laneId":"events","tempo":120})");
}

TEST(CueJson, WritesDefaultsForMissingKindValues) {
    CueData countIn;
    countIn.kind = EventKind::countIn;
    const Json count = Cue(countIn).toJson();
    // Reading refuses a count-in with neither "count" nor "beats" and a metronome cue without
    // "on". Writing the defaults lets cues with those values unset be read back.
    EXPECT_EQ(count["count"], "four");
    EXPECT_EQ(count["beats"], 4);

    CueData metronome;
    metronome.kind = EventKind::metronome;
    EXPECT_EQ(Cue(metronome).toJson()["on"], true);

    // Any kind carries its audio file; an offset of 0 is left out.
    CueData lyric;
    lyric.kind = EventKind::lyric;
    lyric.durationMs = 10;
    lyric.audioId = "voice";
    lyric.audioDurationMs = 900;
    EXPECT_EQ(Cue(lyric).toJson().dump(), R"({"id":"","name":"","timeMs":0,"kind":"lyric","channel":1,)"
                                          R"("number":60,"value":100,"durationMs":10,"audioId":"voice",)"
                                          R"("audioDurationMs":900})");
}

// Gives nearly every field a value other than its default, so one that is lost on the way shows up
// as a difference and isn't hidden by the default filled in on reading.
Song fullSong() {
    Song song;
    song.id = "song-1";
    song.setlistId = "set-1";
    song.name = "Opener";
    song.duration = 185000;
    // Differs from the duration on purpose of the check: a chosen length that went missing would
    // read as 185000.
    song.chosenDuration = 180000;
    song.bpm = 96;
    song.position = 4200;
    song.metronome = true;
    song.beatsPerBar = 7;
    song.beatUnit = 8;
    song.metronomeVolume = 0.35;
    // One MIDI cue with two messages, one audio cue and one tempo cue.
    song.cues = CueList{cueOf(kGoldenCues[0]), cueOf(kGoldenCues[4]), cueOf(kGoldenCues[9])};
    // The changes below go by position, so they rely on the default list having at least eight
    // lanes.
    std::vector<TimelineLane> lanes = defaultLanes().toVector();
    lanes[0].collapsed = true;
    lanes[5].volume = 0.5;
    lanes[5].output = "main";
    lanes[7].height = 120.5;
    // A lane beyond the default ones, with its last two values left unset, checks that added lanes
    // and absent values survive too.
    lanes.push_back(TimelineLane{"backing-2", "Backing Tracks 2", false, 0.25, std::nullopt, std::nullopt});
    song.lanes = LaneList(std::move(lanes));
    return song;
}

// Song::fromJson takes its cues as a separate argument, so the caller reads them from the "cues"
// list first. The key must be present, as looking up a missing key in a const Json is not allowed.
CueList cuesOf(const Json& songJson) {
    std::vector<Cue> cues;
    for (const auto& entry : songJson["cues"]) {
        cues.push_back(Cue::fromJson(entry));
    }
    return CueList(std::move(cues));
}

TEST(SongJson, RoundTripKeepsEveryField) {
    const Song song = fullSong();
    const Json written = song.toJson();
    std::vector<std::string> keys;
    for (const auto& item : written.items()) {
        keys.push_back(item.key());
    }
    // The song's id and its setlist's id are not among the keys; the caller supplies both on
    // reading.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "duration", "chosenDuration", "bpm", "metronome",
                                              "beatsPerBar", "beatUnit", "metronomeVolume", "position",
                                              "lanes", "cues"}));
    // The shortest text that reads back as the same double, without a tail of rounding digits.
    EXPECT_EQ(written["metronomeVolume"].dump(), "0.35");

    // Goes through dumped text, not the Json value in memory, and passes other ids than the song
    // had, to show that they come from the arguments.
    const Song read = Song::fromJson(Json::parse(written.dump()), cuesOf(written), "song-2", "set-2");
    EXPECT_EQ(read.id, "song-2");
    EXPECT_EQ(read.setlistId, "set-2");
    EXPECT_EQ(read.name, song.name);
    EXPECT_EQ(read.duration, song.duration);
    EXPECT_EQ(read.chosenDuration, song.chosenDuration);
    EXPECT_EQ(read.bpm, song.bpm);
    EXPECT_EQ(read.position, song.position);
    EXPECT_EQ(read.metronome, song.metronome);
    EXPECT_EQ(read.beatsPerBar, song.beatsPerBar);
    EXPECT_EQ(read.beatUnit, song.beatUnit);
    EXPECT_EQ(read.metronomeVolume, song.metronomeVolume);
    EXPECT_EQ(read.cues.toVector(), song.cues.toVector());
    EXPECT_EQ(read.lanes.toVector(), song.lanes.toVector());
    // Writing the song that was read gives the same form again, which also covers what the
    // comparisons above might leave out.
    EXPECT_EQ(read.toJson(), written);
}

TEST(SongJson, AlmostEmptyMapReadsWithDefaults) {
    // The text "yes" for metronome reads as false here and is not refused, unlike the "on" of a
    // metronome cue.
    const Song song =
        Song::fromJson(Json::parse(R"({"name":"Bare","metronome":"yes"})"), CueList{}, "s", "c");
    EXPECT_EQ(song.name, "Bare");
    EXPECT_EQ(song.duration, 60000);
    EXPECT_EQ(song.chosenDuration, 60000);
    EXPECT_EQ(song.bpm, 120);
    EXPECT_EQ(song.position, 0);
    EXPECT_FALSE(song.metronome);
    EXPECT_EQ(song.beatsPerBar, 4);
    EXPECT_EQ(song.beatUnit, 4);
    EXPECT_EQ(song.metronomeVolume, 0.6);
    EXPECT_TRUE(song.cues.empty());
    // A song without lanes gets what normalizing an empty list gives, not an empty list.
    EXPECT_EQ(song.lanes.toVector(), normalizeLanes(LaneList{}).toVector());

    // With a duration but no chosen length, the duration stands in, not the 60000 of a song with
    // neither.
    EXPECT_EQ(Song::fromJson(Json::parse(R"({"name":"x","duration":90000})"), {}, "s", "c").chosenDuration,
              90000);
    // Not clamped here: the store refuses it.
    EXPECT_EQ(
        Song::fromJson(Json::parse(R"({"name":"x","metronomeVolume":7})"), {}, "s", "c").metronomeVolume, 7);
}

TEST(SongJson, WritesTheLengthAsChosenWhenNoneWasChosen) {
    Song song;
    song.name = "x";
    song.duration = 75000;
    // chosenDuration was left unset, so the song's own length is written in its place.
    EXPECT_EQ(song.toJson()["chosenDuration"], 75000);
}

TEST(SongJson, RefusesMissingOrMistypedValues) {
    // The bpm of a song must be a whole number, so 120.5 is refused where a tempo cue would round
    // it. 4294967416 is 2^32 + 120 and must not wrap to 120; here it raises ArgumentError, while
    // the same tempo in a cue raises FormatError.
    for (const char* text : {R"({"bpm":120})", R"({"name":"x","bpm":"fast"})", R"({"name":"x","bpm":120.5})",
                             R"({"name":"x","bpm":4294967416})", R"({"name":"x","lanes":{}})",
                             R"({"name":"x","metronomeVolume":"loud"})", R"([])"}) {
        EXPECT_THROW(Song::fromJson(Json::parse(text), {}, "s", "c"), ArgumentError) << text;
    }
}

} // namespace
} // namespace vensara

namespace vensara {
namespace {

// Saving checks cues without building their JSON form; it must refuse exactly what reading the form back
// would.
TEST(CueJson, StoredFormCheckAgreesWithReadingTheFormBack) {
    // The starting point for the cases: a valid audio id and a clip of 5000 ms, so that a case can
    // change one thing and have that decide the result.
    const auto clip = [](EventKind kind) {
        CueData d;
        d.id = "c";
        d.kind = kind;
        d.audioId = "a_1";
        d.audioDurationMs = 5000;
        return d;
    };
    std::vector<std::pair<const char*, CueData>> cases;
    // Takes the cue by value, so the change applies to this case's copy alone.
    const auto add = [&](const char* what, CueData d, auto&& change) {
        change(d);
        cases.emplace_back(what, std::move(d));
    };
    const auto same = [](CueData&) {};
    // Runs through the kinds by number, so it relies on them being numbered from 0 without gaps.
    // The length of 500 fits within the clip and gives kinds that need a length a valid one.
    for (int i = 0; i < kEventKindCount; ++i) {
        CueData d = clip(static_cast<EventKind>(i));
        d.durationMs = 500;
        // Just the pointer is kept until the last loop, which relies on kindName returning text
        // that lives that long and ends in a zero byte.
        cases.emplace_back(kindName(d.kind).data(), d);
    }
    add("negative time", clip(EventKind::audio), [](CueData& d) { d.timeMs = -1; });
    // The length is set too, since a lyric without one is refused anyway and the channel would not
    // be what decides.
    add("channel 17", clip(EventKind::lyric), [](CueData& d) { d.channel = 17, d.durationMs = 5; });
    add("value 128", clip(EventKind::noteOn), [](CueData& d) { d.value = 128; });
    add("bad message", clip(EventKind::noteOn), [](CueData& d) {
        d.messages = {MidiMessage{EventKind::tempo, 1, 1, 1}};
    });
    add("message channel 0", clip(EventKind::controlChange), [](CueData& d) {
        d.messages = {MidiMessage{EventKind::controlChange, 0, 1, 1}};
    });
    // The same bad message as above, now on a kind that isn't MIDI; the check has to treat it just
    // as writing and reading the cue do.
    add("messages on a marker", clip(EventKind::note), [](CueData& d) {
        d.messages = {MidiMessage{EventKind::tempo, 1, 1, 1}};
    });
    add("no audio id", clip(EventKind::audio), [](CueData& d) { d.audioId.reset(); });
    add("audio id with a slash", clip(EventKind::backing), [](CueData& d) { d.audioId = "../x"; });
    add("audio too long", clip(EventKind::audio), [](CueData& d) { d.audioDurationMs = 31001; });
    add("backing of an hour", clip(EventKind::backing), [](CueData& d) { d.audioDurationMs = 3600000; });
    add("negative offset", clip(EventKind::audio), [](CueData& d) { d.offsetMs = -5; });
    // The offset equals the clip's length of 5000, so nothing would be left to hear; the next case
    // asks for 5001, one more than the clip has.
    add("offset at the end", clip(EventKind::audio), [](CueData& d) { d.offsetMs = 5000; });
    add("heard part too long", clip(EventKind::backing), [](CueData& d) { d.durationMs = 5001; });
    add("empty lyric", clip(EventKind::lyric), same);
    add("section of over an hour", clip(EventKind::section), [](CueData& d) { d.durationMs = 3600001; });
    // toJson fills in a tempo, a count-in style or an "on" that is not set, so reading meets the
    // default and not the gap. The check must not refuse the cue for the gap either.
    add("tempo none", clip(EventKind::tempo), same);
    add("tempo 19", clip(EventKind::tempo), [](CueData& d) { d.tempo = 19; });
    add("tempo on a marker", clip(EventKind::note), [](CueData& d) { d.tempo = 1; });
    add("count-in without style", clip(EventKind::countIn), same);
    add("metronome without on", clip(EventKind::metronome), same);

    // No outcome is written down for a case: the expected one comes from writing the cue and
    // reading it back. Comparing textForm means that both the kind of error and its message must
    // agree, and "accepted" stands when nothing is thrown.
    for (const auto& [what, data] : cases) {
        const Cue cue(data);
        std::string expected = "accepted";
        try {
            Cue::fromJson(cue.toJson());
        } catch (const VensaraError& error) {
            expected = error.textForm();
        }
        std::string actual = "accepted";
        try {
            cue.checkStoredForm();
        } catch (const VensaraError& error) {
            actual = error.textForm();
        }
        EXPECT_EQ(actual, expected) << what;
    }
}

} // namespace
} // namespace vensara
