/*
 * Drives the audio cue dialog with mouse clicks and key presses on top of a fake recorder, then
 * compares the texts and button states on screen with what the recorder was asked to do. The
 * fixture hands the dialog a clock that the test sets and a continuation that counts closings and
 * keeps the cue. A refused save therefore shows as closes staying at 0, and a cancel as one close
 * with an empty result.
 */
#include "audio_cue_editor.h"
#include "dialog_window.h"
#include "ds_tooltip.h"
#include "fake_recorder.h"

#include <QTest>

namespace vensara {
namespace {

struct AudioCueEditorTest : DialogWindow {
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    // The dialog reads this through a lambda, so time stands still until a test assigns a new
    // value.
    Ms now = 0;
    int closes = 0;
    std::optional<Cue> result;

    // The 60000 is the timeline's length in milliseconds and the upper bound for the time field,
    // which reports it as 60.0s.
    AudioCueEditor* open(std::optional<Cue> cue = std::nullopt) {
        return AudioCueEditor::open(
            &window, recorder, std::move(cue), 4000, 60000,
            [this](std::optional<Cue> value) {
                ++closes;
                result = std::move(value);
            },
            [this] { return now; });
    }

    // A failed assertion leaves just this helper, so the calling test carries on after a missing
    // button. The events are processed so that checks after a press see the updated dialog.
    static void press(DsButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
};

TEST_F(AudioCueEditorTest, RecordsTwiceAndKeepsTheSecondTake) {
    AudioCueEditor* editor = open();
    EXPECT_EQ(editor->statusText(), QStringLiteral("No recording yet"));
    EXPECT_EQ(editor->inputText(), QStringLiteral("Input: USB Audio"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Audio cue"));
    EXPECT_EQ(editor->previewButton(), nullptr);
    EXPECT_EQ(editor->recordButton()->toolTipControl()->text(), QStringLiteral("Record"));
    screenshot(QStringLiteral("audio_idle"));

    // Saving without a clip is refused with a message, and the next press on record clears that
    // message.
    press(editor->saveButton());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->errorText(), QStringLiteral("Record audio before saving the cue."));

    press(editor->recordButton());
    EXPECT_EQ(editor->errorText(), QString());
    EXPECT_EQ(editor->recordButton()->toolTipControl()->text(), QStringLiteral("Finish"));
    EXPECT_FALSE(editor->saveButton()->isButtonEnabled());
    EXPECT_TRUE(editor->session().ticking());
    now = 1250;
    screenshot(QStringLiteral("audio_recording"));
    press(editor->recordButton());
    // The length comes from the recorder's clip and not from the clock: now moved by 1250 ms, yet
    // the text says 2.5 seconds.
    EXPECT_EQ(editor->statusText(), QStringLiteral("2.5 seconds recorded"));
    EXPECT_EQ(editor->recordButton()->toolTipControl()->text(), QStringLiteral("Record again"));
    ASSERT_NE(editor->previewButton(), nullptr);
    press(editor->previewButton());
    EXPECT_EQ(recorder->previews, (std::vector<std::string>{"take1"}));
    screenshot(QStringLiteral("audio_with_take"));

    // The same button starts and finishes a take, so these two presses make take2. Saving keeps
    // take2 and has the replaced take1 removed.
    press(editor->recordButton());
    press(editor->recordButton());
    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->audioId(), "take2");
    EXPECT_EQ(recorder->removed, (std::vector<std::string>{"take1"}));
    // The stop callback must be cleared on closing, or the recorder could still call into a dialog
    // that is gone.
    EXPECT_FALSE(recorder->onStopped);
}

TEST_F(AudioCueEditorTest, CancelRemovesEveryTakeAndYieldsNothing) {
    AudioCueEditor* editor = open();
    press(editor->recordButton());
    press(editor->recordButton());
    press(editor->cancelButton());
    ASSERT_EQ(closes, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(recorder->removed, (std::vector<std::string>{"take1"}));
}

TEST_F(AudioCueEditorTest, ClosingWhileRecordingCancelsTheTake) {
    AudioCueEditor* editor = open();
    press(editor->recordButton());
    // Without a running take the check after Escape would pass for the wrong reason.
    ASSERT_TRUE(recorder->takeRunning);
    QTest::keyClick(editor->dialog(), Qt::Key_Escape);
    ASSERT_EQ(closes, 1);
    EXPECT_FALSE(recorder->takeRunning);
    // A lower bound, because closing may ask the recorder to cancel more than once.
    EXPECT_GE(recorder->cancels, 1);
}

TEST_F(AudioCueEditorTest, CannotBeDismissedWhileATakeStarts) {
    AudioCueEditor* editor = open();
    // Keeps the start pending until startGate is released, which holds the dialog in its busy
    // state.
    recorder->holdStart = true;
    press(editor->recordButton());
    EXPECT_FALSE(editor->recordButton()->isButtonEnabled());
    EXPECT_FALSE(editor->cancelButton()->isButtonEnabled());
    EXPECT_FALSE(editor->saveButton()->isButtonEnabled());
    // Escape and the window's close button are both tried, since neither goes through the disabled
    // cancel button.
    QTest::keyClick(editor->dialog(), Qt::Key_Escape);
    press(editor->dialog()->closeButton());
    EXPECT_EQ(closes, 0);
    recorder->startGate.release();
    QApplication::processEvents();
    EXPECT_TRUE(editor->cancelButton()->isButtonEnabled());
    press(editor->cancelButton());
    EXPECT_EQ(closes, 1);
}

TEST_F(AudioCueEditorTest, AnEngineThatIsNotReadyShowsWhyItCouldNotRecord) {
    // The recorder's own words end up behind two prefixes in the error text, one for the failed
    // step and one for the kind of error.
    recorder->startFailure = "The audio engine is not ready yet.";
    AudioCueEditor* editor = open();
    press(editor->recordButton());
    EXPECT_EQ(editor->errorText(),
              QStringLiteral("Could not record: Bad state: The audio engine is not ready yet."));
    // A failed start must leave the button usable so that recording can be tried again.
    EXPECT_TRUE(editor->recordButton()->isButtonEnabled());
    screenshot(QStringLiteral("audio_error"));
    editor->dialog()->dismiss();
}

TEST_F(AudioCueEditorTest, EditingOpensWithItsClipAndATimePastTheEndIsRefused) {
    // This id matches no input the fake offers, so the dialog falls back to the system default.
    recorder->chosenInput = "unplugged";
    AudioCueEditor* editor = open(Cue(CueData{.id = "c1",
                                              .name = "Choir",
                                              .timeMs = 1000,
                                              .kind = EventKind::audio,
                                              .audioId = "old",
                                              .audioDurationMs = 4200}));
    EXPECT_EQ(editor->inputText(), QStringLiteral("Input: System default"));
    EXPECT_EQ(editor->statusText(), QStringLiteral("4.2 seconds recorded"));
    ASSERT_NE(editor->previewButton(), nullptr);
    ASSERT_NE(editor->stopPreviewButton(), nullptr);
    // 61 s lies past the 60 s end and the name is blank. One press on save reports both errors
    // together.
    editor->timeField()->setText(QStringLiteral("61"));
    editor->nameField()->setText(QStringLiteral(" "));
    press(editor->saveButton());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->timeField()->error(), QStringLiteral("Between 0 and 60.0s"));
    EXPECT_EQ(editor->nameField()->error(), QStringLiteral("Enter a name"));
    screenshot(QStringLiteral("audio_edit_errors"));
    // Zero is a valid time, as the lower bound is included.
    editor->timeField()->setText(QStringLiteral("0"));
    editor->nameField()->setText(QStringLiteral("Choir"));
    press(editor->saveButton());
    ASSERT_EQ(closes, 1);
    EXPECT_EQ(result->id(), "c1");
    EXPECT_EQ(result->audioId(), "old");
    EXPECT_EQ(result->timeMs(), 0);
    // No take was recorded, so the clip the cue came with stays in place and nothing is deleted.
    EXPECT_TRUE(recorder->removed.empty());
}

} // namespace
} // namespace vensara
