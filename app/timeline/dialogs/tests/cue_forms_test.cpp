/*
 * Exercises the forms behind the cue dialogs without any widget. A test opens a form from a cue or
 * from nothing, writes text into its fields as a user would, then reads the error messages and the
 * cue that save() returns. save() yields nullopt as long as a field it checks is wrong, so many
 * tests compare the messages with whether a cue came out. The last test runs one text limit check
 * over all the forms through a small adapter, outcome().
 */
#include "audio_cue_session.h"
#include "midi_event_form.h"
#include "text_cue_forms.h"

#include <gtest/gtest.h>

#include <functional>

namespace vensara {
namespace {

Cue cueOf(CueData d) {
    return Cue(std::move(d));
}

// Shared by the tests that start from an event which is not MIDI. Its tempo must vanish once the
// event is saved in another shape.
const Cue kTempoCue =
    cueOf({.id = "t1", .name = "Faster", .timeMs = 2500, .kind = EventKind::tempo, .tempo = 140});

// The title stays empty in the form and the default name is only filled in on saving, so
// form.title is "" while saved.name() is "MIDI event".
TEST(MidiEventForm, ANewEventOpensAsOneNoteOnAtTheGivenTime) {
    const MidiEventForm form = MidiEventForm::open(std::nullopt, 12500, 60000);
    EXPECT_EQ(form.shape, EventShape::midi);
    EXPECT_EQ(form.time, "12.500");
    EXPECT_EQ(form.title, "");
    EXPECT_EQ(form.defaultName(), "MIDI event");
    EXPECT_EQ(form.bpm, "120");
    // Stops the test here if the list is empty, since the next line reads its first element.
    ASSERT_EQ(form.messages.size(), 1u);
    EXPECT_EQ(form.messages[0].summary(), (MidiMessage{EventKind::noteOn, 1, 60, 100}).summary());
    const Cue saved = *form.save();
    EXPECT_EQ(saved.name(), "MIDI event");
    EXPECT_EQ(saved.kind(), EventKind::noteOn);
    EXPECT_EQ(saved.laneId(), "events");
    EXPECT_FALSE(saved.id().empty());
}

// The timeline is 60000 ms long, so "60" is the last valid start and "60.001" lies one millisecond
// past it. The tempo range takes in both ends: 20 and 300 pass, 19 and 301 do not. The last row
// shows that a tempo text of "junk" does not stop a MIDI event from being saved.
TEST(MidiEventForm, ValidatesOnlyTheFieldsOfItsShape) {
    const struct {
        EventShape shape;
        const char* time;
        const char* bpm;
        bool timeValid;
        bool bpmValid;
    } cases[] = {
        {EventShape::tempo, "1,5", "20", true, true},      {EventShape::tempo, "60", "300", true, true},
        {EventShape::tempo, "60.001", "120", false, true}, {EventShape::tempo, "0", "19", true, false},
        {EventShape::tempo, "0", "301", true, false},      {EventShape::tempo, "0", " 120 ", true, true},
        {EventShape::tempo, "", "", false, false},         {EventShape::midi, "0.0004", "junk", true, true},
    };
    for (const auto& c : cases) {
        // Each row gets a new form, so a text left by one row cannot decide the next.
        MidiEventForm form = MidiEventForm::open(std::nullopt, 0, 60000);
        form.shape = c.shape;
        form.time = c.time;
        form.bpm = c.bpm;
        EXPECT_EQ(form.timeError(), c.timeValid
                                        ? std::nullopt
                                        : std::optional<std::string>("Choose a time within the timeline"))
            << c.time;
        const bool bpmShown = c.shape == EventShape::tempo;
        // In the MIDI shape the left side is already true, so the tempo text is not judged and the
        // row counts as valid whatever it holds.
        EXPECT_EQ(!bpmShown || !form.bpmError(), c.bpmValid) << c.bpm;
        if (bpmShown && !c.bpmValid) {
            EXPECT_EQ(form.bpmError(), "20 to 300");
        }
        EXPECT_EQ(form.save().has_value(), c.timeValid && c.bpmValid);
    }
}

// One form is switched through all four shapes and saved in each. The cue keeps its id, but only
// the field that belongs to the current shape may be set; a tempo carried over into a count in
// would show up here.
TEST(MidiEventForm, EachShapeKeepsTheIdAndWritesOnlyItsOwnField) {
    const Cue countIn =
        cueOf({.id = "c1", .name = "", .timeMs = 1000, .kind = EventKind::countIn, .count = CountIn::eight});
    // Starting from both a tempo and a count in makes sure that the opening kind's own field is
    // dropped too when the shape changes.
    for (const Cue& edited : {kTempoCue, countIn}) {
        MidiEventForm form = MidiEventForm::open(edited, 0, 60000);
        // A title of blanks counts as none, so each save below falls back to the default name of
        // its shape.
        form.title = "  ";
        const struct {
            EventShape shape;
            EventKind kind;
            const char* name;
        } shapes[] = {{EventShape::tempo, EventKind::tempo, "Tempo change"},
                      {EventShape::countIn, EventKind::countIn, "Count in"},
                      {EventShape::metronome, EventKind::metronome, "Click on"},
                      {EventShape::midi, EventKind::noteOn, "MIDI event"}};
        for (const auto& s : shapes) {
            form.shape = s.shape;
            const Cue saved = *form.save();
            EXPECT_EQ(saved.id(), edited.id());
            EXPECT_EQ(saved.kind(), s.kind);
            EXPECT_EQ(saved.name(), s.name);
            EXPECT_EQ(saved.tempo().has_value(), s.shape == EventShape::tempo);
            EXPECT_EQ(saved.count().has_value(), s.shape == EventShape::countIn);
            EXPECT_EQ(saved.on().has_value(), s.shape == EventShape::metronome);
            EXPECT_EQ(saved.messages().empty(), s.shape != EventShape::midi);
        }
    }
    MidiEventForm tempo = MidiEventForm::open(kTempoCue, 0, 60000);
    EXPECT_EQ(tempo.shape, EventShape::tempo);
    EXPECT_EQ(tempo.bpm, "140");
    EXPECT_EQ(tempo.save()->tempo(), 140);
    EXPECT_EQ(tempo.save()->name(), "Faster");
    // The default name follows the click setting as well as the shape: with click off, an empty
    // title saves as "Click off", and on() holds false, which differs from having no value.
    tempo.shape = EventShape::metronome;
    tempo.click = false;
    tempo.title = "";
    EXPECT_EQ(tempo.save()->name(), "Click off");
    EXPECT_EQ(tempo.save()->on(), false);
}

// putMessage replaces the message at a given index and appends when the index is nullopt. The
// cue's own kind, channel and number come from message 0, here program change, channel 3, number
// 7, while messages() holds all three in order.
TEST(MidiEventForm, AnEventWithSeveralMessagesTakesItsFieldsFromTheFirst) {
    MidiEventForm form = MidiEventForm::open(std::nullopt, 0, 60000);
    form.putMessage(0, {EventKind::programChange, 3, 7, 0});
    form.putMessage(std::nullopt, {EventKind::controlChange, 2, 49, 127});
    form.putMessage(std::nullopt, {EventKind::noteOff, 1, 60, 0});
    const Cue saved = *form.save();
    ASSERT_EQ(saved.messages().size(), 3u);
    EXPECT_EQ(saved.kind(), EventKind::programChange);
    EXPECT_EQ(saved.channel(), 3);
    EXPECT_EQ(saved.number(), 7);
    EXPECT_EQ(saved.messages()[2].kind, EventKind::noteOff);

    // The list never becomes empty.
    form.removeMessage(0);
    // The first two removals take the list from three messages to one. The third has no effect,
    // which leaves the note off that was added last.
    form.removeMessage(0);
    form.removeMessage(0);
    ASSERT_EQ(form.messages.size(), 1u);
    EXPECT_EQ(form.messages[0].kind, EventKind::noteOff);
}

// The tempo cue brings no messages of its own, so the form has to supply one for the saved kind to
// be MIDI.
TEST(MidiEventForm, ANonMidiCueSwitchedToMessagesYieldsAMidiKind) {
    MidiEventForm form = MidiEventForm::open(kTempoCue, 0, 60000);
    form.shape = EventShape::midi;
    EXPECT_TRUE(isMidi(form.save()->kind()));
}

// Channels run from 1 to 16 and the number and value from 0 to 127. The test sets channel 0 and
// number 128, each one step outside, and then the valid edges 16 and 0.
TEST(MidiMessageForm, OpensAsAControlChangeAndChecksEachBound) {
    MidiMessageForm form = MidiMessageForm::open(std::nullopt);
    EXPECT_EQ(form.kind, EventKind::controlChange);
    EXPECT_EQ(form.channel, "1");
    EXPECT_EQ(form.number, "49");
    EXPECT_EQ(form.value, "127");
    EXPECT_EQ(form.numberLabel(), "Controller");
    EXPECT_EQ(form.valueLabel(), "Value");
    form.channel = "0";
    form.number = "128";
    // Blanks around a number are ignored, so this field has no error, but the other two still keep
    // save() from returning a message.
    form.value = " 64 ";
    EXPECT_EQ(form.channelError(), "1 to 16");
    EXPECT_EQ(form.numberError(), "0 to 127");
    EXPECT_EQ(form.valueError(), std::nullopt);
    EXPECT_FALSE(form.save());
    form.channel = " 16";
    form.number = "0";
    EXPECT_EQ(form.save(), (MidiMessage{EventKind::controlChange, 16, 0, 64}));

    // A program change has no value: its label is gone, "junk" in the field does not block saving,
    // and the message is saved with value 0.
    form.kind = EventKind::programChange;
    form.value = "junk";
    EXPECT_EQ(form.valueLabel(), std::nullopt);
    EXPECT_EQ(form.numberLabel(), "Program");
    EXPECT_EQ(form.save(), (MidiMessage{EventKind::programChange, 16, 0, 0}));
    form.kind = EventKind::noteOn;
    EXPECT_EQ(form.valueLabel(), "Velocity");
    EXPECT_EQ(form.numberLabel(), "Note");
}

// Trimming removes blanks and line breaks at the ends only, so the break between the two words
// survives. The hold is never typed here and keeps the 4000 ms that a new cue starts with.
TEST(TextCueForm, ANewLyricHoldsFourSecondsAndSavesTrimmedWithItsLineBreaks) {
    TextCueForm form = TextCueForm::open(std::nullopt, EventKind::lyric, 1000, 60000);
    EXPECT_EQ(form.title(), "New lyric");
    EXPECT_EQ(form.text, "");
    EXPECT_EQ(form.time, "1.000");
    EXPECT_EQ(form.length, "4.000");
    // A new form opens with an error already present, because the empty text is judged before
    // anything is typed.
    EXPECT_EQ(form.textError(), "Enter the words");
    form.text = "  Hello\nworld \n";
    form.time = "1,25";
    const Cue saved = *form.save();
    EXPECT_EQ(saved.name(), "Hello\nworld");
    EXPECT_EQ(saved.timeMs(), 1250);
    EXPECT_EQ(saved.durationMs(), 4000);
    EXPECT_EQ(saved.kind(), EventKind::lyric);
    EXPECT_EQ(saved.laneId(), "lyrics");
}

// The start may reach the timeline's end, 60 s, and the hold runs from 0.1 to 600 s, ends
// included. A hold of 0.05 s is 50 ms and too short, and 600.001 s is one millisecond too long.
// The start and the hold are judged separately, so a chord at 60 s may hold past the end of the
// timeline.
TEST(TextCueForm, StartAndHoldKeepToTheirBounds) {
    const struct {
        const char* time;
        const char* length;
        bool timeValid;
        bool lengthValid;
    } cases[] = {
        {"60", "600", true, true},     {"60.001", "0.1", false, true}, {"0", "0.05", true, false},
        {"0", "600.001", true, false}, {"x", "", false, false},        {"59,999", "0,1", true, true},
    };
    for (const auto& c : cases) {
        TextCueForm form = TextCueForm::open(std::nullopt, EventKind::chord, 0, 60000);
        form.text = "Am";
        form.time = c.time;
        form.length = c.length;
        EXPECT_EQ(!form.timeError(), c.timeValid) << c.time;
        EXPECT_EQ(!form.lengthError(), c.lengthValid) << c.length;
        EXPECT_EQ(form.save().has_value(), c.timeValid && c.lengthValid);
    }
    // All three fields are wrong at once here, and each reports its own message with the bounds
    // written out.
    TextCueForm form = TextCueForm::open(std::nullopt, EventKind::chord, 0, 60000);
    form.time = "-1";
    form.length = "0";
    EXPECT_EQ(form.timeError(), "Enter a time between 0.0 and 60.0s");
    EXPECT_EQ(form.lengthError(), "Enter a time between 0.1 and 600.0s");
    EXPECT_EQ(form.textError(), "Enter the chord");
}

// A cue already longer than the usual 600 s raises the limit to its own length, so opening and
// saving it loses nothing. With 900000 ms stored, "900.000" passes and "900.001" is refused, and
// the message names the raised limit.
TEST(TextCueForm, AChordHeldLongerOnTheCanvasSavesUnchanged) {
    const Cue stretched = cueOf({.id = "ch",
                                 .name = "Am",
                                 .timeMs = 0,
                                 .kind = EventKind::chord,
                                 .durationMs = 900000,
                                 .laneId = "chords"});
    const TextCueForm form = TextCueForm::open(stretched, EventKind::chord, 0, 1200000);
    EXPECT_EQ(form.title(), "Edit chord");
    EXPECT_EQ(form.length, "900.000");
    const Cue saved = *form.save();
    EXPECT_EQ(saved.id(), "ch");
    EXPECT_EQ(saved.durationMs(), 900000);
    TextCueForm longer = form;
    longer.length = "900.001";
    EXPECT_EQ(longer.lengthError(), "Enter a time between 0.1 and 900.0s");
}

TEST(NoteForm, ANewMarkerIsNamedMarkerAndAnEditedOneStaysInItsSublane) {
    NoteForm fresh = NoteForm::open(std::nullopt, 3000, 60000);
    EXPECT_EQ(fresh.title(), "New marker");
    EXPECT_EQ(fresh.name, "Marker");
    const Cue made = *fresh.save();
    EXPECT_EQ(made.note(), "");
    EXPECT_EQ(made.kind(), EventKind::note);
    // The form sets no lane for a new marker, so this is the lane that the cue gets by default.
    EXPECT_EQ(made.laneId(), "backing-1");

    const Cue marker = cueOf({.id = "m1",
                              .name = "Cue",
                              .timeMs = 500,
                              .kind = EventKind::note,
                              .note = "Lights",
                              .laneId = "backing-3"});
    NoteForm edit = NoteForm::open(marker, 0, 60000);
    EXPECT_EQ(edit.title(), "Edit marker");
    // Both texts are saved without the blanks and line breaks around them, while the id and the
    // sublane come from the edited cue.
    edit.note = "  Lights down \n";
    edit.name = " Bridge ";
    const Cue saved = *edit.save();
    EXPECT_EQ(saved.id(), "m1");
    EXPECT_EQ(saved.laneId(), "backing-3");
    EXPECT_EQ(saved.name(), "Bridge");
    EXPECT_EQ(saved.note(), "Lights down");

    // A name of blanks counts as empty, and the time is one millisecond past the end. Either alone
    // would keep save() from returning a cue.
    edit.name = "   ";
    edit.time = "60.001";
    EXPECT_EQ(edit.nameError(), "Enter a name");
    EXPECT_EQ(edit.timeError(), "Enter a time between 0 and 60.0s");
    EXPECT_FALSE(edit.save());
}

// The form offers only the name, so the id, start, length, lane and kind must all come through
// from the opened cue.
TEST(SectionForm, ARenameKeepsEverythingButTheName) {
    const Cue section = cueOf({.id = "s1",
                               .name = "Verse",
                               .timeMs = 8000,
                               .kind = EventKind::section,
                               .durationMs = 16000,
                               .laneId = "sections"});
    SectionForm form = SectionForm::open(section);
    EXPECT_EQ(form.name, "Verse");
    form.name = " Chorus ";
    const Cue saved = *form.save();
    EXPECT_EQ(saved.id(), "s1");
    EXPECT_EQ(saved.name(), "Chorus");
    EXPECT_EQ(saved.timeMs(), 8000);
    EXPECT_EQ(saved.durationMs(), 16000);
    EXPECT_EQ(saved.laneId(), "sections");
    EXPECT_EQ(saved.kind(), EventKind::section);
    // A tab counts as blank too, so nothing is left after trimming and the rename is refused.
    form.name = " \t ";
    EXPECT_EQ(form.nameError(), "Enter a name");
    EXPECT_FALSE(form.save());
}

// Mixes sublanes with lanes that a backing track cannot choose. "backing" lacks the dash and must
// not be listed, and "backing-2" stands apart from "backing-1" to show that the filter looks at
// ids and not at neighbours.
LaneList songLanes() {
    LaneList lanes;
    for (const char* id : {"events", "backing", "backing-1", "audio", "audio-1", "backing-2"}) {
        lanes = lanes.pushBack(TimelineLane{.id = id, .name = std::string("Lane ") + id});
    }
    return lanes;
}

// The track plays 200000 ms of a 600000 ms clip from an offset of 5000 ms. Saving without a change
// must keep all three numbers. The duration text shows the clip's full 10 minutes, not the shorter
// part in use.
TEST(BackingForm, ListsOnlyBackingSublanesAndKeepsTheClipWhereItWas) {
    const Cue track = cueOf({.id = "b1",
                             .name = "Pad",
                             .timeMs = 30000,
                             .kind = EventKind::backing,
                             .audioId = "clip1",
                             .audioDurationMs = 600000,
                             .durationMs = 200000,
                             .offsetMs = 5000,
                             .laneId = "backing-2"});
    BackingForm form = BackingForm::open(track, songLanes());
    ASSERT_EQ(form.sublanes.size(), 2u);
    EXPECT_EQ(form.sublanes[0].id, "backing-1");
    EXPECT_EQ(form.sublanes[1].id, "backing-2");
    EXPECT_EQ(form.laneId, "backing-2");
    EXPECT_EQ(form.time, "30.000");
    EXPECT_EQ(form.durationText(), "Duration: 10:00.000");
    const Cue unchanged = *form.save();
    EXPECT_EQ(unchanged.id(), "b1");
    EXPECT_EQ(unchanged.timeMs(), 30000);
    EXPECT_EQ(unchanged.offsetMs(), 5000);
    EXPECT_EQ(unchanged.durationMs(), 200000);
    EXPECT_EQ(unchanged.audioId(), "clip1");

    // One hour counts the whole clip.
    for (const auto& [time, valid] :
         {std::pair{"3000", true}, {"3000.001", false}, {"-1", false}, {"x", false}}) {
        // The clip is 600 s long, so a start of 3000 s ends exactly at 3600 s and passes, and one
        // more millisecond does not. The 200 s in use would have allowed a later start.
        form.time = time;
        EXPECT_EQ(!form.timeError(), valid) << time;
    }
    form.time = "3000.001";
    EXPECT_EQ(form.timeError(), "The clip must fit within one hour.");
    form.title = " ";
    EXPECT_EQ(form.titleError(), "Enter a title");
}

// "backing-9" is not among the song's lanes, so the form picks the first listed sublane instead of
// keeping a lane that the list cannot show.
TEST(BackingForm, ATrackOutsideTheSublanesStartsOnTheFirstListedOne) {
    const Cue track = cueOf({.id = "b2",
                             .name = "Pad",
                             .kind = EventKind::backing,
                             .audioId = "clip2",
                             .audioDurationMs = 1000,
                             .laneId = "backing-9"});
    EXPECT_EQ(BackingForm::open(track, songLanes()).laneId, "backing-1");
}

// A form's message for one of its texts, and whether it saves with it (none where a session saves).
struct Outcome {
    std::optional<std::string> error;
    std::optional<bool> saved;
};

// Writes text into one field of a form, picked by member pointer, and asks the matching error
// method about it. The form is taken by value, so the caller's copy stays as it was and can serve
// the next text.
template <typename Form>
Outcome outcome(Form form, std::string Form::*field, std::optional<std::string> (Form::*error)() const,
                const std::string& text) {
    form.*field = text;
    Outcome result{(form.*error)(), std::nullopt};
    // Decided at compile time for each form type: where there is no save(), the call is left out
    // and saved stays empty.
    if constexpr (requires { form.save(); }) {
        result.saved = form.save().has_value();
    }
    return result;
}

// Each row names a field, its limit and a call that tries a text in it. All other fields are valid
// for the forms that save, except that the lyric and chord texts start out empty and are filled by
// the test itself, so only the tested text can decide the outcome.
TEST(CueForms, ATextPastItsLimitIsRefusedWithItsMessageAndNeverSaved) {
    const Cue section = cueOf({.id = "s1", .name = "Verse", .kind = EventKind::section, .durationMs = 8000});
    const Cue track =
        cueOf({.id = "b1", .name = "Pad", .kind = EventKind::backing, .audioId = "a", .laneId = "backing-1"});
    const TextCueForm lyric = TextCueForm::open(std::nullopt, EventKind::lyric, 0, 60000);
    const TextCueForm chord = TextCueForm::open(std::nullopt, EventKind::chord, 0, 60000);
    const NoteForm marker = NoteForm::open(std::nullopt, 0, 60000);
    struct Case {
        const char* field;
        int limit;
        // Hides the form's type, so that fields of different forms fit into one table.
        std::function<Outcome(const std::string&)> with;
    };
    const Case cases[] = {
        {"lyric", 300,
         [&](auto& t) { return outcome(lyric, &TextCueForm::text, &TextCueForm::textError, t); }},
        {"chord", 5, [&](auto& t) { return outcome(chord, &TextCueForm::text, &TextCueForm::textError, t); }},
        {"marker name", 80,
         [&](auto& t) { return outcome(marker, &NoteForm::name, &NoteForm::nameError, t); }},
        {"marker note", 2000,
         [&](auto& t) { return outcome(marker, &NoteForm::note, &NoteForm::noteError, t); }},
        {"section name", 60,
         [&](auto& t) {
             return outcome(SectionForm::open(section), &SectionForm::name, &SectionForm::nameError, t);
         }},
        {"backing title", 80,
         [&](auto& t) {
             return outcome(BackingForm::open(track, songLanes()), &BackingForm::title,
                            &BackingForm::titleError, t);
         }},
        {"event title", 80,
         [&](auto& t) {
             return outcome(MidiEventForm::open(std::nullopt, 0, 60000), &MidiEventForm::title,
                            &MidiEventForm::titleError, t);
         }},
        {"audio cue name", 40,
         [&](auto& t) { return outcome(AudioCueForm{}, &AudioCueForm::name, &AudioCueForm::nameError, t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // "é" is one code unit in two bytes, the smiley two code units: the limit counts code units.
        const std::string e = "\xC3\xA9";
        // Exactly at the limit: for a chord, five letters make 5 code units in 10 bytes, so a
        // count of bytes would refuse it wrongly.
        std::string fits;
        for (int i = 0; i < c.limit; ++i) {
            fits += e;
        }
        // Swaps the last letter for the smiley, which gives one code unit too many. For a chord
        // that is 4 + 2 = 6 units but still 5 visible characters, so a count of characters would
        // let it through.
        const std::string past = fits.substr(0, fits.size() - e.size()) + "\xF0\x9F\x98\x80";
        const Outcome kept = c.with(fits);
        const Outcome refused = c.with(past);
        EXPECT_EQ(kept.error, std::nullopt);
        EXPECT_EQ(refused.error, "Use at most " + std::to_string(c.limit) + " characters");
        // Both outcomes come from the same type of form, so if one has a saved value the other has
        // it too.
        if (kept.saved) {
            EXPECT_TRUE(*kept.saved);
            EXPECT_FALSE(*refused.saved);
        }
    }
}

} // namespace
} // namespace vensara
