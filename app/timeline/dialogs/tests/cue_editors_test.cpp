/*
 * Exercises the dialogs for lyrics, chords, markers, sections, backing clips and MIDI events by
 * typing and clicking in them. The fixture supplies one continuation for the dialogs, which counts
 * closings and keeps the last cue. The tests follow one pattern: open a dialog, enter values at or
 * just past a limit, press save, and see whether it stayed open with messages or closed with the
 * expected cue. Because the count runs through a whole test, a refused save shows as an unchanged
 * number.
 */
#include "backing_editor.h"
#include "dialog_window.h"
#include "ds_form_fields.h"
#include "midi_event_editor.h"
#include "note_editor.h"
#include "section_editor.h"
#include "text_cue_editor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace vensara {
namespace {

struct CueEditors : DialogWindow {
    int closes = 0;
    std::optional<Cue> result;

    // Captures the fixture, so a dialog made with it must be closed or destroyed before the
    // fixture is. An empty cue counts as a closing too and overwrites the result.
    CueContinuation keep() {
        return [this](std::optional<Cue> cue) {
            ++closes;
            result = std::move(cue);
        };
    }

    // Clears the field and types with key events instead of setting the text, so that length
    // limits apply as they do for a user. A field without a line edit is a multi-line one and is
    // selected through its text edit.
    static void retype(DsTextField* field, const QString& text) {
        field->editor()->setFocus();
        if (field->lineEdit() != nullptr) {
            field->lineEdit()->selectAll();
        } else {
            field->textEdit()->selectAll();
        }
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        QTest::keyClicks(field->editor(), text);
    }

    static void press(DsButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

TEST_F(CueEditors, ANewLyricOpensFocusedOnATwoLineFieldHoldingFourSeconds) {
    // The 2000 is the new cue's time in milliseconds and the 60000 the length of the timeline,
    // which bounds the time field.
    TextCueEditor* editor = TextCueEditor::open(&window, std::nullopt, EventKind::lyric, 2000, 60000, keep());
    ASSERT_TRUE(editor->textField()->isMultiLine());
    EXPECT_TRUE(editor->textField()->editor()->hasFocus());
    EXPECT_EQ(editor->textField()->text(), QString());
    EXPECT_EQ(editor->timeField()->text(), QStringLiteral("2.000"));
    EXPECT_EQ(editor->lengthField()->text(), QStringLiteral("4.000"));
    EXPECT_EQ(editor->textField()->counterText(), QStringLiteral("0/300"));
    screenshot(QStringLiteral("lyric_new"));
    // Checked again because the typing below relies on the focus having survived the screenshot.
    EXPECT_TRUE(editor->textField()->editor()->hasFocus());

    QTest::keyClicks(editor->textField()->editor(), QStringLiteral("First line"));
    // In a multi-line field Return breaks the line and does not save, as the "\n" in the saved
    // name shows.
    QTest::keyClick(editor->textField()->editor(), Qt::Key_Return);
    QTest::keyClicks(editor->textField()->editor(), QStringLiteral("second"));
    // A decimal comma works like a point: "1,25" becomes 1250 ms.
    retype(editor->timeField(), QStringLiteral("1,25"));
    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name(), "First line\nsecond");
    EXPECT_EQ(result->timeMs(), 1250);
    // The length was left alone, so the 4.000 that the field opened with is what gets saved.
    EXPECT_EQ(result->durationMs(), 4000);
}

TEST_F(CueEditors, AChordRefusesASixthCharacter) {
    TextCueEditor* editor = TextCueEditor::open(&window, std::nullopt, EventKind::chord, 0, 60000, keep());
    ASSERT_FALSE(editor->textField()->isMultiLine());
    // Six characters are typed into a field that holds five, so the final 9 is dropped and "Cmaj7"
    // remains.
    QTest::keyClicks(editor->textField()->editor(), QStringLiteral("Cmaj79"));
    EXPECT_EQ(editor->textField()->text(), QStringLiteral("Cmaj7"));
    EXPECT_EQ(editor->textField()->counterText(), QStringLiteral("5/5"));
    // Closing without a cue also runs the continuation, so closes stands at 1 from here on.
    editor->dialog()->finish({});

    // A chord longer than the limit that came from elsewhere opens whole and can be shortened; it saves once
    // it fits.
    const Cue longer(CueData{.id = "c9", .name = "Cmaj7#11", .kind = EventKind::chord, .durationMs = 4000});
    editor = TextCueEditor::open(&window, longer, EventKind::chord, 0, 60000, keep());
    QLineEdit* edit = editor->textField()->lineEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("Cmaj7#11"));
    // Moves the cursor without selecting, since typing over a selection would replace the chord.
    edit->end(false);
    // The text has 8 characters and takes no more. If the x had been let in, the backspace would
    // remove just that and leave "Cmaj7#11" instead of "Cmaj7#1".
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Cmaj7#1"));
    // Seven characters are still over the limit of five, so the dialog stays open and closes
    // remains at 1.
    press(editor->saveButton());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(editor->textField()->error(), QStringLiteral("Use at most 5 characters"));
    // Two more deletions bring the chord from 7 characters to 5, the longest that saves.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    press(editor->saveButton());
    ASSERT_EQ(closes, 2);
    EXPECT_EQ(result->name(), "Cmaj7");
}

TEST_F(CueEditors, SaveWithAnInvalidFieldStaysOpenShowingItsMessage) {
    TextCueEditor* editor = TextCueEditor::open(&window, std::nullopt, EventKind::chord, 0, 60000, keep());
    // 61 s is past the end of the timeline and 0.05 s is below the shortest length of 0.1 s. With
    // the empty chord, all three fields are now invalid.
    retype(editor->timeField(), QStringLiteral("61"));
    retype(editor->lengthField(), QStringLiteral("0.05"));
    press(editor->saveButton());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(editor->dialog()->isOpen());
    EXPECT_EQ(editor->textField()->error(), QStringLiteral("Enter the chord"));
    EXPECT_EQ(editor->timeField()->error(), QStringLiteral("Enter a time between 0.0 and 60.0s"));
    EXPECT_EQ(editor->lengthField()->error(), QStringLiteral("Enter a time between 0.1 and 600.0s"));
    // The refused save moves the focus back to the first field with an error, although the length
    // field was edited last.
    EXPECT_TRUE(editor->textField()->editor()->hasFocus());
    screenshot(QStringLiteral("chord_errors"));

    QTest::keyClicks(editor->textField()->editor(), QStringLiteral("Am"));
    // 60 s and 600 s are exactly the upper bounds, and both are accepted.
    retype(editor->timeField(), QStringLiteral("60"));
    retype(editor->lengthField(), QStringLiteral("600"));
    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->kind(), EventKind::chord);
    // No lane was given, so a new chord is put on the lane for its kind.
    EXPECT_EQ(result->laneId(), "chords");
}

TEST_F(CueEditors, ANoteOrATitlePastItsLimitKeepsTheDialogOpenWithItsMessage) {
    // Texts that came in longer than their fields allow, as an older store may hold them.
    const Cue marker(CueData{.id = "m1",
                             .name = "Cue",
                             .kind = EventKind::note,
                             .note = std::string(2001, 'n'),
                             .laneId = "markers"});
    NoteEditor* notes = NoteEditor::open(&window, marker, 0, 60000, keep());
    press(notes->saveButton());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(notes->noteField()->error(), QStringLiteral("Use at most 2000 characters"));
    screenshot(QStringLiteral("marker_note_too_long"));
    // The cursor is moved to the end so that the backspace has a character to delete. It takes the
    // note from 2001 to 2000 characters, the longest that saves.
    notes->noteField()->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(notes->noteField()->editor(), Qt::Key_Backspace);
    press(notes->saveButton());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->note(), std::string(2000, 'n'));

    // The title is one character over its limit of 80.
    const Cue event(CueData{.id = "e1", .name = std::string(81, 't'), .kind = EventKind::noteOn});
    MidiEventEditor* events = MidiEventEditor::open(&window, event, 0, 60000, keep());
    press(events->saveButton());
    // The count still holds the marker's closing, so 1 means that this dialog refused to save.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(events->titleField()->error(), QStringLiteral("Use at most 80 characters"));
    events->dialog()->finish({});
}

TEST_F(CueEditors, ClosingWithoutSaveYieldsNothing) {
    const Cue marker(CueData{.id = "m1", .name = "Cue", .kind = EventKind::note});
    NoteEditor* editor = NoteEditor::open(&window, marker, 0, 60000, keep());
    // The key is sent to the field and not to the dialog, so Escape has to work while the user is
    // typing.
    QTest::keyClick(editor->nameField()->editor(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(result);
}

TEST_F(CueEditors, EnterSavesTheRenamedSection) {
    const Cue section(CueData{.id = "s1",
                              .name = "Verse",
                              .timeMs = 4000,
                              .kind = EventKind::section,
                              .durationMs = 8000,
                              .laneId = "sections"});
    SectionEditor* editor = SectionEditor::open(&window, section, keep());
    QWidget* field = editor->nameField()->editor();
    EXPECT_TRUE(field->hasFocus());
    // The old name is selected on opening, so the first key typed replaces it.
    EXPECT_EQ(editor->nameField()->lineEdit()->selectedText(), QStringLiteral("Verse"));
    // Spaces alone count as no name, and Return must show the error instead of saving.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->nameField()->error(), QStringLiteral("Enter a name"));
    screenshot(QStringLiteral("section_errors"));
    // The trailing space is typed on purpose: it must be gone from the saved name.
    QTest::keyClicks(field, QStringLiteral("Chorus "));
    // Enter on the keypad is a key of its own in Qt and has to save just like Return did above.
    QTest::keyClick(field, Qt::Key_Enter);
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->id(), "s1");
    EXPECT_EQ(result->name(), "Chorus");
    // A rename leaves the section's length as it was.
    EXPECT_EQ(result->durationMs(), 8000);
}

TEST_F(CueEditors, ANewMarkerOpensNamedMarkerWithTheNameSelected) {
    NoteEditor* editor = NoteEditor::open(&window, std::nullopt, 1500, 60000, keep());
    // A new marker already has a valid name, so it can be saved without typing, and the selection
    // lets the first key replace it.
    EXPECT_EQ(editor->nameField()->lineEdit()->selectedText(), QStringLiteral("Marker"));
    EXPECT_EQ(editor->noteField()->text(), QString());
    EXPECT_EQ(editor->timeField()->text(), QStringLiteral("1.500"));
    screenshot(QStringLiteral("marker_new"));
    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->name(), "Marker");
    EXPECT_EQ(result->note(), "");
}

TEST_F(CueEditors, TheBackingDialogOffersOnlyBackingSublanes) {
    LaneList lanes;
    for (const auto& [id, name] : {std::pair{"events", "Events"},
                                   {"backing-1", "Pads"},
                                   {"audio-1", "Vocals"},
                                   {"backing-2", "Strings"}}) {
        // pushBack returns the longer list, so the result has to be assigned back.
        lanes = lanes.pushBack(TimelineLane{.id = id, .name = name});
    }
    const Cue track(CueData{.id = "b1",
                            .name = "Pad",
                            .timeMs = 1000,
                            .kind = EventKind::backing,
                            .audioId = "a1",
                            .audioDurationMs = 600000,
                            .laneId = "backing-1"});
    BackingEditor* editor = BackingEditor::open(&window, track, lanes, keep());
    // The events and audio lanes are left out, and the two backing lanes keep their order.
    EXPECT_EQ(editor->laneList()->items(), (QStringList{QStringLiteral("Pads"), QStringLiteral("Strings")}));
    EXPECT_EQ(editor->laneList()->currentIndex(), 0);
    screenshot(QStringLiteral("backing_edit"));
    // The clip lasts 600 s, so starting at 3000.5 s it would end at 3600.5 s, half a second past
    // the hour.
    retype(editor->timeField(), QStringLiteral("3000.5"));
    retype(editor->titleField(), QStringLiteral(" "));
    press(editor->saveButton());
    EXPECT_EQ(editor->timeField()->error(), QStringLiteral("The clip must fit within one hour."));
    EXPECT_EQ(editor->titleField()->error(), QStringLiteral("Enter a title"));
    screenshot(QStringLiteral("backing_errors"));
    // Now the clip ends at exactly 3600 s, which still fits.
    retype(editor->timeField(), QStringLiteral("3000"));
    retype(editor->titleField(), QStringLiteral("Strings bed"));
    // The index counts within the offered items and not within all lanes: 1 is Strings, whose id
    // is backing-2.
    editor->laneList()->choose(1);
    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->laneId(), "backing-2");
    EXPECT_EQ(result->timeMs(), 3000000);
}

TEST_F(CueEditors, ANewEventAddsASecondMessageThroughTheMessageDialog) {
    MidiEventEditor* editor = MidiEventEditor::open(&window, std::nullopt, 12500, 60000, keep());
    EXPECT_EQ(editor->timeField()->text(), QStringLiteral("12.500"));
    EXPECT_EQ(editor->titleField()->hint(), QStringLiteral("MIDI event"));
    ASSERT_EQ(editor->messageCards().size(), 1);
    // The expected text comes from summary() itself, so this checks which message the card shows
    // and not how it is worded.
    EXPECT_EQ(editor->messageCards()[0]->text(), qs((MidiMessage{EventKind::noteOn, 1, 60, 100}).summary()));
    // An event needs at least one message, so the sole one cannot be removed. The button is
    // enabled once there are two.
    EXPECT_FALSE(editor->removeButtons()[0]->isButtonEnabled());
    screenshot(QStringLiteral("event_new"));

    ASSERT_NE(editor->addMessageButton(), nullptr);
    press(editor->addMessageButton());
    MidiMessageEditor* message = editor->messageEditor();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->kindList()->currentIndex(), 2); // Control Change
    EXPECT_EQ(message->numberField()->label(), QStringLiteral("Controller"));
    // Channels run from 1 to 16 and controllers from 0 to 127, so 0 and 128 are each one step
    // outside.
    retype(message->channelField(), QStringLiteral("0"));
    retype(message->numberField(), QStringLiteral("128"));
    message->save();
    EXPECT_EQ(message->channelField()->error(), QStringLiteral("1 to 16"));
    EXPECT_EQ(message->numberField()->error(), QStringLiteral("0 to 127"));
    screenshot(QStringLiteral("event_message_errors"));
    // Blanks around a number are ignored: this is saved as channel 2.
    retype(message->channelField(), QStringLiteral(" 2 "));
    retype(message->numberField(), QStringLiteral("5"));
    // A program change has no second value, so that field disappears, while the number typed for
    // the controller is kept as the program.
    message->kindList()->choose(3); // Program Change
    EXPECT_EQ(message->valueField(), nullptr);
    EXPECT_EQ(message->numberField()->label(), QStringLiteral("Program"));
    EXPECT_EQ(message->numberField()->text(), QStringLiteral("5"));
    message->save();
    // Lets the message dialog finish closing before the cards are read again.
    QApplication::processEvents();

    ASSERT_EQ(editor->messageCards().size(), 2);
    EXPECT_TRUE(editor->removeButtons()[0]->isButtonEnabled());

    // Tapping a card edits that message in place.
    editor->messageCards()[0]->tap();
    // Fetched again, because the earlier pointer belongs to the message dialog that was saved.
    message = editor->messageEditor();
    EXPECT_EQ(message->numberField()->label(), QStringLiteral("Note"));
    EXPECT_EQ(message->valueField()->label(), QStringLiteral("Velocity"));
    retype(message->numberField(), QStringLiteral("61"));
    message->save();
    QApplication::processEvents();
    ASSERT_EQ(editor->messageCards().size(), 2);
    EXPECT_EQ(editor->messageCards()[0]->text(), qs((MidiMessage{EventKind::noteOn, 1, 61, 100}).summary()));

    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    ASSERT_EQ(result->messages().size(), 2u);
    // The last 0 is the value a program change does not use; the 2 and 5 are what was typed.
    EXPECT_EQ(result->messages()[1], (MidiMessage{EventKind::programChange, 2, 5, 0}));
    // The cue takes its kind from the first message here, not from the program change added after
    // it.
    EXPECT_EQ(result->kind(), EventKind::noteOn);
}

TEST_F(CueEditors, SwitchingShapesKeepsWhatWasTypedAndValidatesOnlyWhatIsShown) {
    MidiEventEditor* editor = MidiEventEditor::open(&window, std::nullopt, 0, 60000, keep());
    // Choosing a shape swaps the fields on show, so a field is looked up after the choice and not
    // before.
    editor->shapeList()->choose(1); // Tempo change
    ASSERT_NE(editor->bpmField(), nullptr);
    EXPECT_EQ(editor->titleField()->hint(), QStringLiteral("Tempo change"));
    // One above the highest tempo of 300, so saving is refused while this field is visible.
    retype(editor->bpmField(), QStringLiteral("301"));
    press(editor->saveButton());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->bpmField()->error(), QStringLiteral("20 to 300"));
    screenshot(QStringLiteral("event_tempo_errors"));

    editor->shapeList()->choose(3); // Metronome
    ASSERT_NE(editor->clickTile(), nullptr);
    EXPECT_EQ(editor->clickTile()->title(), QStringLiteral("Click on"));
    // The tile flips on a click, and the title's hint follows its new state.
    QTest::mouseClick(editor->clickTile(), Qt::LeftButton);
    EXPECT_EQ(editor->clickTile()->title(), QStringLiteral("Click off"));
    EXPECT_EQ(editor->titleField()->hint(), QStringLiteral("Click off"));
    screenshot(QStringLiteral("event_metronome"));
    editor->shapeList()->choose(2); // Count in
    ASSERT_NE(editor->countList(), nullptr);
    editor->countList()->choose(2);
    screenshot(QStringLiteral("event_count_in"));
    // Going back shows the invalid 301 again: the text outlives the field that showed it.
    editor->shapeList()->choose(1);
    EXPECT_EQ(editor->bpmField()->text(), QStringLiteral("301"));
    editor->shapeList()->choose(3);
    EXPECT_EQ(editor->clickTile()->title(), QStringLiteral("Click off"));

    // The tempo field is not shown now: its invalid text does not hold the dialog.
    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->kind(), EventKind::metronome);
    // The title was left empty, so the hint text becomes the cue's name.
    EXPECT_EQ(result->name(), "Click off");
    EXPECT_EQ(result->on(), false);
}

} // namespace
} // namespace vensara
