// The audio cue dialog's steps against the real controller and engine library on miniaudio's null back end,
// whose input records silence in real time.
#include "audio_cue_engine.h"
#include "manual_audio_loop.h"
#include "stub_engine_control.h"
#include "task_result.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace vensara {
namespace {

using namespace std::chrono_literals;

struct AudioCueOnRealEngine : testing::Test {
    // The process id keeps test programs that run at the same time out of each other's folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vensara-audio-cue-" + std::to_string(getpid()));
    AudioStore store{folder};
    // Borrowed from the engine, which owns the loop after SetUp. It is valid until engine.reset()
    // in TearDown.
    test_support::ManualAudioLoop* loop = nullptr;
    std::unique_ptr<AudioEngine> engine;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        auto owned = std::make_unique<test_support::ManualAudioLoop>();
        // The pointer has to be taken before the move below empties owned.
        loop = owned.get();
        engine = std::make_unique<AudioEngine>(
            [] { return NativeAudio::open(test_support::testEngineFolder(VENSARA_NULL_ENGINE_FOLDER)); },
            store, std::move(owned));
    }

    // Closing leaves work on the loop, so the loop is drained while the engine that owns it still
    // exists. The folder goes last, once the engine has let go of its files.
    void TearDown() override {
        test_support::follow(engine->close());
        loop->drain();
        engine.reset();
        std::filesystem::remove_all(folder);
    }

    // Kept out of SetUp so that a test can also run against an engine that was not initialized.
    void start() {
        test_support::follow(engine->initialize());
        loop->drain();
        ASSERT_TRUE(engine->ready()) << engine->lastError().value_or("");
    }

    std::shared_ptr<AudioCueSession> open() {
        return AudioCueSession::open(std::make_shared<EngineAudioCueRecorder>(*engine, store), std::nullopt,
                                     0, 60000);
    }

    // Starting and stopping finish on the loop, so the session's state is checked after a drain.
    // The 150 ms pause leaves room above the 50 ms that a test later demands of the clip.
    void recordTake(AudioCueSession& session) {
        session.start();
        loop->drain();
        ASSERT_TRUE(session.recording()) << session.error().value_or("");
        std::this_thread::sleep_for(150ms); // the null input delivers in real time
        session.stop();
        loop->drain();
        ASSERT_FALSE(session.recording());
        ASSERT_FALSE(session.error()) << *session.error();
    }
};

TEST_F(AudioCueOnRealEngine, RecordingTwiceAndKeepingRemovesTheFirstTakesFile) {
    start();
    const auto session = open();
    recordTake(*session);
    // Copied now, because the next take replaces the session's clip.
    const std::string first = session->clip()->id;
    recordTake(*session);
    const std::string second = session->clip()->id;
    // A second take does not delete the first one's file; that waits until the session is closed.
    EXPECT_TRUE(std::filesystem::is_regular_file(store.file(first)));
    const std::optional<Cue> cue = session->save();
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->audioId(), second);
    EXPECT_GT(cue->audioDurationMs(), 50);
    session->close();
    loop->drain();
    EXPECT_FALSE(std::filesystem::exists(store.file(first)));
    EXPECT_TRUE(std::filesystem::is_regular_file(store.file(second)));
    EXPECT_EQ(engine->onRecordingStopped(), nullptr);
}

TEST_F(AudioCueOnRealEngine, CancellingRemovesEveryTakeAndStopsTheRunningOne) {
    start();
    const auto session = open();
    recordTake(*session);
    const std::string take = session->clip()->id;
    // Leaves a second take running, so that closing has both a stored file and an open recording
    // to deal with.
    session->start();
    loop->drain();
    ASSERT_TRUE(session->recording());
    session->close();
    loop->drain();
    EXPECT_FALSE(std::filesystem::exists(store.file(take)));
    // The cancelled take is gone from the engine: a new one starts.
    const auto next = open();
    recordTake(*next);
    next->close();
    loop->drain();
}

TEST_F(AudioCueOnRealEngine, AnEngineThatIsNotReadyCannotRecord) {
    // start() of the fixture is left out on purpose: the engine is never initialized here.
    const auto session = open();
    session->start();
    loop->drain();
    EXPECT_EQ(session->error(), "Could not record: Bad state: The audio engine is not ready yet.");
    EXPECT_FALSE(session->busy());
    session->close();
}

} // namespace
} // namespace vensara
