/*
 * Checks the recording session behind the audio cue dialog without any widgets, using a fake
 * recorder and a clock set by hand. A session goes from start to stop to save, and close then
 * settles which takes are deleted. The recorder's gates can hold a start or a stop half done,
 * which lets the tests close or press again in between. Its failure texts show how errors are
 * worded and what state survives them.
 */
#include "audio_cue_session.h"
#include "fake_recorder.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

struct AudioCueSessionTest : testing::Test {
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    Ms now = 0;

    // Places a new cue at 5000 ms on a timeline of 60000 ms. The session keeps a reference to the
    // fixture through the clock, so it must not outlive the test.
    std::shared_ptr<AudioCueSession> open(std::optional<Cue> cue = std::nullopt) {
        return AudioCueSession::open(recorder, std::move(cue), 5000, 60000, [this] { return now; });
    }

    // The fake finishes a start or stop within the call unless a gate holds it, so no event loop
    // is needed here.
    void recordTake(AudioCueSession& session) {
        session.start();
        ASSERT_TRUE(session.recording());
        session.stop();
        ASSERT_FALSE(session.recording());
    }
};

// A trimmed cue: it plays 3000 ms of an 8000 ms clip, beginning 1000 ms in. The trim values show
// whether a save keeps or resets them.
const Cue kAudioCue(CueData{.id = "cue-1",
                            .name = "Intro",
                            .timeMs = 2000,
                            .kind = EventKind::audio,
                            .audioId = "old",
                            .audioDurationMs = 8000,
                            .durationMs = 3000,
                            .offsetMs = 1000,
                            .laneId = "audio-2"});

TEST_F(AudioCueSessionTest, ANewCueWaitsForARecordingBeforeItSaves) {
    const auto session = open();
    EXPECT_EQ(session->form().title(), "New audio cue");
    EXPECT_EQ(session->form().name, "Audio cue");
    EXPECT_EQ(session->form().time, "5.000");
    EXPECT_EQ(session->statusText(), "No recording yet");
    EXPECT_EQ(session->inputText(), "Input: USB Audio");
    EXPECT_FALSE(session->save());
    EXPECT_EQ(session->error(), "Record audio before saving the cue.");

    // The choice changes after the session was opened, so the input text must be worked out anew
    // when asked for.
    recorder->chosenInput = "gone";
    EXPECT_EQ(session->inputText(), "Input: System default");
}

TEST_F(AudioCueSessionTest, RecordingTwiceAndSavingKeepsOnlyTheSecondTake) {
    const auto session = open();
    recordTake(*session);
    recordTake(*session);
    EXPECT_EQ(session->takes(), (std::vector<std::string>{"take1", "take2"}));
    EXPECT_EQ(session->statusText(), "2.5 seconds recorded");
    // The blanks around the name are trimmed on save, and a decimal comma is accepted: "1,5"
    // becomes 1500 ms.
    session->form().name = "  Choir ";
    session->form().time = "1,5";
    const Cue cue = *session->save();
    session->close();
    // Takes that were replaced are removed, while the one the saved cue refers to stays.
    EXPECT_EQ(recorder->removed, (std::vector<std::string>{"take1"}));
    EXPECT_EQ(cue.audioId(), "take2");
    EXPECT_EQ(cue.audioDurationMs(), 2500);
    EXPECT_EQ(cue.name(), "Choir");
    EXPECT_EQ(cue.timeMs(), 1500);
    EXPECT_EQ(cue.kind(), EventKind::audio);
    EXPECT_EQ(cue.laneId(), "backing-1");
    EXPECT_EQ(cue.durationMs(), 0);
    // A new cue's id is the time in microseconds.
    EXPECT_GT(cue.id().size(), 15u);
    EXPECT_EQ(cue.id().find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(AudioCueSessionTest, ClosingWithoutSavingRemovesEveryTakeAndCancelsARunningOne) {
    const auto session = open();
    recordTake(*session);
    // The second take is still running when the session closes. It was never stored, so it is
    // cancelled, and just take1 is on the removed list.
    session->start();
    ASSERT_TRUE(recorder->takeRunning);
    session->close();
    EXPECT_FALSE(recorder->takeRunning);
    EXPECT_EQ(recorder->removed, (std::vector<std::string>{"take1"}));
    EXPECT_FALSE(recorder->onStopped);
    EXPECT_FALSE(session->ticking());
}

TEST_F(AudioCueSessionTest, AnEditedCueSavedUnchangedKeepsItsClipWhereItWas) {
    const auto session = open(kAudioCue);
    EXPECT_EQ(session->form().title(), "Edit audio cue");
    EXPECT_EQ(session->statusText(), "8.0 seconds recorded");
    // Saving does not end the session, which lets the test save a second time after a new take.
    const Cue same = *session->save();
    EXPECT_EQ(same.id(), "cue-1");
    EXPECT_EQ(same.audioId(), "old");
    EXPECT_EQ(same.audioDurationMs(), 8000);
    EXPECT_EQ(same.timeMs(), 2000);
    EXPECT_EQ(same.offsetMs(), 1000);
    EXPECT_EQ(same.durationMs(), 3000);

    recordTake(*session);
    const Cue retaken = *session->save();
    EXPECT_EQ(retaken.id(), "cue-1");
    EXPECT_EQ(retaken.audioId(), "take1");
    // The trim belonged to the old clip, so a new recording starts from offset 0 with duration 0.
    EXPECT_EQ(retaken.offsetMs(), 0);
    EXPECT_EQ(retaken.durationMs(), 0);
    session->close();
    // The audio that the cue held before is not the dialog's to delete.
    EXPECT_TRUE(recorder->removed.empty());
}

TEST_F(AudioCueSessionTest, FailuresShowTheirMessageAndKeepWhatWasThere) {
    const auto session = open(kAudioCue);
    // A start that fails must leave the session neither recording nor busy, or the next start
    // below would be ignored.
    recorder->startFailure = "The audio engine is not ready yet.";
    session->start();
    EXPECT_FALSE(session->recording());
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(session->error(), "Could not record: Bad state: The audio engine is not ready yet.");

    recorder->startFailure.reset();
    recorder->stopFailure = "Nothing was recorded.";
    session->start();
    // A new attempt clears the message of the failed one.
    EXPECT_FALSE(session->error());
    session->stop();
    EXPECT_EQ(session->error(), "Could not save recording: Bad state: Nothing was recorded.");
    // The failed stop delivered no clip, so the cue's earlier one is still current.
    EXPECT_EQ(session->clip()->id, "old");
    EXPECT_FALSE(session->recording());

    recorder->previewFailure = "No such clip";
    session->preview();
    // The fake notes the request even though it fails, which proves that the preview was asked for
    // the current clip.
    EXPECT_EQ(recorder->previews, (std::vector<std::string>{"old"}));
    EXPECT_EQ(session->error(), "Could not preview recording: Bad state: No such clip");
}

TEST_F(AudioCueSessionTest, ATakeThatCouldNotBeStoredStaysOpenUntilAStopStoresItOrTheDialogCancelsIt) {
    // Both ways out of the same state are run: first the stop is repeated and succeeds, then the
    // dialog is closed instead.
    for (const bool cancel : {false, true}) {
        now = 0;
        const auto session = open();
        session->start();
        now = 4200;
        recorder->stopFailure = "Could not write take.wav: the disk is full.";
        // Makes the fake hold on to the take after the failed stop, so there is still something to
        // store or cancel.
        recorder->failedStopKeepsTake = true;
        session->stop();
        EXPECT_EQ(session->error(),
                  "Could not save recording: Bad state: Could not write take.wav: the disk is full.");
        // Finish is offered again, and the take's time no longer runs.
        EXPECT_TRUE(session->recording());
        EXPECT_FALSE(session->busy());
        EXPECT_FALSE(session->ticking());
        // The clock runs on to 9 s, but the text must stay at 4.2 s, the moment of the failed
        // stop.
        now = 9000;
        EXPECT_EQ(session->statusText(), "Recording \u00B7 4.2 / 30 s");
        // The unstored take blocks saving just as a running one does.
        EXPECT_FALSE(session->save());

        if (cancel) {
            session->close();
            EXPECT_FALSE(recorder->unstoredTake);
            // Closing drops the unstored take, so nothing may have reached the store.
            EXPECT_TRUE(recorder->stored.empty());
            continue;
        }
        recorder->stopFailure.reset();
        session->stop();
        EXPECT_FALSE(session->recording());
        EXPECT_FALSE(session->error());
        EXPECT_EQ(session->clip()->id, "take1");
        EXPECT_TRUE(session->save());
        session->close();
        // The second pass needs a fresh recorder: its check for an empty store would fail on the
        // take stored in this one.
        recorder = std::make_shared<FakeRecorder>();
    }
}

TEST_F(AudioCueSessionTest, IsBusyWhileATakeStartsOrStopsAndIgnoresItsOwnStopCallback) {
    const auto session = open();
    // The start now waits at the gate, and the session counts as busy for that whole time.
    recorder->holdStart = true;
    session->start();
    EXPECT_TRUE(session->busy());
    EXPECT_FALSE(session->save());
    session->start(); // a second press does nothing while busy
    // Releasing the gate completes the start before the call returns, so the state can be checked
    // right away.
    recorder->startGate.release();
    EXPECT_FALSE(session->busy());
    ASSERT_TRUE(session->recording());
    EXPECT_TRUE(session->ticking());
    // 1240 ms is shown with one decimal, as 1.2.
    now = 1240;
    EXPECT_EQ(session->statusText(), "Recording \u00B7 1.2 / 30 s");
    EXPECT_FALSE(session->save());

    recorder->holdStop = true;
    session->stop();
    EXPECT_TRUE(session->busy());
    // The time stops counting when the stop is requested, not when it completes.
    EXPECT_FALSE(session->ticking());
    recorder->stopGate.release();
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(session->takes().size(), 1u); // the callback fired within the stop started no second one
}

TEST_F(AudioCueSessionTest, ATakeThatEndsElsewhereIsFinishedAsIfFinishWasPressed) {
    const auto session = open();
    session->start();
    // Stands for a recording that ends without stop() being called on the session. The session
    // must fetch the clip by itself.
    recorder->endTakeElsewhere();
    EXPECT_FALSE(session->recording());
    EXPECT_EQ(session->clip()->id, "take1");
}

TEST_F(AudioCueSessionTest, ATakeThatCompletesAfterTheDialogClosedIsUndone) {
    const auto session = open();
    recorder->holdStart = true;
    session->start();
    session->close();
    // Counted after close(), which may cancel on its own. The late start must then add exactly one
    // more cancel.
    const int cancelsAtClose = recorder->cancels;
    recorder->startGate.release();
    EXPECT_EQ(recorder->cancels, cancelsAtClose + 1);

    const auto second = open();
    // Both sessions share one recorder, so the gate for starting has to be opened before the
    // second begins.
    recorder->holdStart = false;
    recorder->holdStop = true;
    second->start();
    second->stop();
    second->close();
    recorder->stopGate.release();
    // Here the stop completes after closing, so a finished clip exists and has to be removed
    // rather than cancelled.
    EXPECT_EQ(recorder->removed, (std::vector<std::string>{"take1"}));
}

TEST(AudioCueForm, TimeAndNameMessages) {
    // "60.001" is one millisecond past the 60000 ms length, the smallest step that must be
    // refused.
    AudioCueForm form{std::nullopt, 60000, " ", "60.001"};
    EXPECT_EQ(form.nameError(), "Enter a name");
    EXPECT_EQ(form.timeError(), "Between 0 and 60.0s");
    // Both ends of the range are allowed, 60 as well as 0.
    form.time = "60";
    EXPECT_EQ(form.timeError(), std::nullopt);
    form.time = "0";
    EXPECT_EQ(form.timeError(), std::nullopt);
    // The bound is printed with as many decimals as it needs but at least one: 60000 gives 60.0
    // and 61234 gives 61.234. Text that is no number gets the same message.
    form.lengthMs = 61234;
    form.time = "x";
    EXPECT_EQ(form.timeError(), "Between 0 and 61.234s");
}

} // namespace
} // namespace vensara
