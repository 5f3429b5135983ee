// The controller over the real engine library, running on miniaudio's null back end: real device threads
// that play into nothing, and a null input that records silence.
#include "audio_engine.h"
#include "manual_audio_loop.h"
#include "stub_engine_control.h"
#include "task_result.h"
#include "utf8_path.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::follow;
using test_support::ManualAudioLoop;

// Real devices take real time: waits in small steps until the condition holds or the limit has passed.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    // The steady clock is used because a change of the system time would stretch or cut the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the time, so it is tried at least once even with a limit of
    // zero. The wait can overrun the limit by about one 10 ms step.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The cue's name, such as "Clip a", is what error reports quote. The duration of 1000 ms fits the
// one second that storeTone() writes. The cue's id is built from the audio id, so two cues of one
// song need different audio ids to stay distinct.
Cue audioCue(const std::string& audioId, Ms timeMs, const std::string& lane = "audio-1") {
    return Cue(CueData{.id = "cue-" + audioId,
                       .name = "Clip " + audioId,
                       .timeMs = timeMs,
                       .kind = EventKind::audio,
                       .audioId = audioId,
                       .audioDurationMs = 1000,
                       .laneId = lane});
}

// The controller's loop is driven by hand while the engine's devices run on threads of their own.
// Controller work therefore moves on in drain() and elapse(), but positions, levels and takes need
// real waiting.
class RealEngineOnNull : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Removing the folder
        // first clears what an aborted run with the same id may have left.
        m_folder =
            std::filesystem::temp_directory_path() / ("vensara-null-engine-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_folder);
        store = AudioStore(m_folder);
        auto owned = std::make_unique<ManualAudioLoop>();
        // The pointer is taken before ownership moves to the engine, so it is valid only as long
        // as the engine lives.
        loop = owned.get();
        engine = std::make_unique<AudioEngine>(
            [] { return NativeAudio::open(test_support::testEngineFolder(VENSARA_NULL_ENGINE_FOLDER)); },
            store, std::move(owned));
        // Set before initialize(), so that errors of the start are collected too.
        engine->setOnError(std::make_shared<const std::function<void(const std::string&)>>(
            [this](const std::string& text) { errors.push_back(text); }));
        run(engine->initialize());
        // A fatal failure here makes GoogleTest skip the test's body, but TearDown() still runs.
        ASSERT_TRUE(engine->ready()) << engine->lastError().value_or("");
    }

    void TearDown() override {
        // A test may have closed the engine itself, so this can be the second close(). The folder
        // goes last, once no engine can use its files.
        run(engine->close());
        engine.reset();
        std::filesystem::remove_all(m_folder);
    }

    template <typename T> test_support::TaskResult<T> run(QCoro::Task<T> task) {
        auto result = follow(std::move(task));
        // Runs the work waiting on the manual loop, without which a task that waits for the loop
        // would not finish.
        loop->drain();
        EXPECT_TRUE(result->done);
        return *result;
    }

    QVariant send(QVariantMap request) {
        auto result = run(engine->audio(std::move(request)));
        // The failure's text is read only when the expectation fails, so an empty optional is not
        // dereferenced.
        EXPECT_FALSE(result.failure) << *result.failure;
        return result.value.value_or(QVariant());
    }

    // A second of a steady level on both channels, stored under the id.
    void storeTone(const std::string& id, float level = 0.5f) {
        // 2 × 48000 samples are 48000 frames of stereo, one second at 48 kHz, which the probe
        // reports as 1000 ms.
        test_support::writeWav(store.file(id).replace_extension(".bin"), std::vector<float>(2 * 48000, level),
                               2);
    }

    // The clips are prepared before the transport starts, and the click is switched off so that
    // the measured output level comes from the clips alone. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void play(const CueList& cues) {
        ASSERT_FALSE(run(engine->prepare(cues)).failure);
        send({{"action", "mix"}, {"lanes", QVariantMap{{"audio-1", 1.0}}}, {"metronomeVolume", 0.6}});
        send({{"action", "settings"},
              {"bpm", 120},
              {"beatsPerBar", 4},
              {"beatUnit", 4},
              {"enabled", false},
              {"duration", 60}});
        send({{"action", "start"}, {"time", 0}});
    }

    // The temporary folder is only a first value; SetUp() replaces the store before the engine
    // receives it.
    AudioStore store{std::filesystem::temp_directory_path()};
    ManualAudioLoop* loop = nullptr;
    std::unique_ptr<AudioEngine> engine;
    std::vector<std::string> errors;

private:
    std::filesystem::path m_folder;
};

TEST_F(RealEngineOnNull, ListsDevicesAndPlaysThePreparedClips) {
    EXPECT_FALSE(engine->outputs().empty());
    EXPECT_FALSE(engine->inputs().empty());
    storeTone("a");
    EXPECT_EQ(send({{"action", "probe"}, {"id", "a"}}), 1000);
    play(CueList{audioCue("a", 0)});
    // This reading is thrown away, so that the wait below judges later ones only. The tone has
    // level 0.5 at gain 1.0, and the bound of 0.4 leaves some room.
    engine->outputLevel();
    EXPECT_TRUE(within(2s, [&] { return engine->outputLevel() > 0.4; })) << "the clip is heard";
    EXPECT_TRUE(within(2s, [&] { return engine->native()->position() > 0.1; }));
    // Two checks with the transport moving in between, as two seconds apart would see it.
    loop->elapse();
    // Read after the first check, so it is no earlier than the position that check saw. Waiting
    // until the transport has passed it makes sure that the second check finds movement and not a
    // stall.
    const double seen = engine->native()->position();
    ASSERT_TRUE(within(2s, [&] { return engine->native()->position() > seen; }));
    loop->elapse();
    EXPECT_TRUE(engine->playing()) << "a healthy engine is left alone";
    EXPECT_TRUE(errors.empty());
}

TEST_F(RealEngineOnNull, ProbeOfAFileClaimingTwoHoursAnswersThatAndLoadsNothing) {
    const std::filesystem::path file = store.file("long").replace_extension(".bin");
    test_support::writeWav(file, std::vector<float>(48000, 0.5f), 1);
    // A second of 16-bit mono whose data chunk claims two hours.
    const std::uint32_t claimed = 7200u * 48000u * 2u;
    // The size is written lowest byte first, as WAV requires. 7200 × 48000 × 2 is 691,200,000
    // bytes, or 2932E000 in hexadecimal, so the bytes are 00 E0 32 29. The value fits in 32 bits.
    const char size[] = {static_cast<char>(claimed), static_cast<char>(claimed >> 8),
                         static_cast<char>(claimed >> 16), static_cast<char>(claimed >> 24)};
    // Opened for reading as well as writing, because writing alone would empty the file. Offset 40
    // is where the data chunk's size stands in a plain 44-byte WAV header.
    std::fstream patched(file, std::ios::in | std::ios::out | std::ios::binary);
    patched.seekp(40);
    patched.write(size, sizeof size);
    // Closing flushes the patch to disk before the probe opens the file.
    patched.close();
    EXPECT_EQ(send({{"action", "probe"}, {"id", "long"}}), 7'200'000);
    EXPECT_EQ(engine->native()->durationMs("long"), -1) << "no clip was loaded";
}

// The songs share clip b. After the second prepare, a answers -1 because it is no longer loaded,
// while b and c have their full second.
TEST_F(RealEngineOnNull, NextSongReleasesTheClipsOfTheLastOne) {
    for (const char* id : {"a", "b", "c"}) {
        storeTone(id);
    }
    ASSERT_FALSE(run(engine->prepare(CueList{audioCue("a", 0), audioCue("b", 500)})).failure);
    ASSERT_FALSE(run(engine->prepare(CueList{audioCue("b", 0), audioCue("c", 500)})).failure);
    EXPECT_EQ(engine->native()->durationMs("a"), -1);
    EXPECT_EQ(engine->native()->durationMs("b"), 1000);
    EXPECT_EQ(engine->native()->durationMs("c"), 1000);
}

// One file exists but holds plain text, the other was never written, and each gets its own
// message. The song is still prepared with the answer true, so a bad clip does not hold up the
// rest.
TEST_F(RealEngineOnNull, ClipsThatCannotPlayAreReported) {
    std::ofstream(store.file("noise").replace_extension(".bin")) << "not audio at all";
    EXPECT_EQ(run(engine->prepare(CueList{audioCue("noise", 0), audioCue("gone", 0)})).value, true);
    EXPECT_EQ(errors, (std::vector<std::string>{"The audio file of \"Clip noise\" cannot be read.",
                                                "The audio file of \"Clip gone\" is missing."}));
}

// The playing clip goes on after the main output changed under it.
TEST_F(RealEngineOnNull, ChoosingAnotherOutputWhilePlayingKeepsTheClipsHeard) {
    storeTone("a");
    play(CueList{audioCue("a", 0)});
    ASSERT_TRUE(within(2s, [&] { return engine->outputLevel() > 0.4; }));
    ASSERT_FALSE(engine->outputs().empty());
    // The first listed output is chosen by its own id. The emptiness check above is needed because
    // front() of an empty list is undefined.
    ASSERT_FALSE(run(engine->selectOutput(engine->outputs().front().id)).failure);
    // Drops one reading after the switch, so that the wait looks at later readings.
    engine->outputLevel();
    EXPECT_TRUE(within(2s, [&] { return engine->outputLevel() > 0.4; }));
}

// The bound of 100 ms is well under the 300 ms waited, which leaves the device time to start.
// Preview and probe then use the new id like any other, and the probe must agree with the length
// that the stop reported.
TEST_F(RealEngineOnNull, RecordsATakeIntoTheStore) {
    ASSERT_FALSE(run(engine->startRecording()).failure);
    std::this_thread::sleep_for(300ms); // the null input delivers in real time
    const auto take = run(engine->stopRecording());
    ASSERT_TRUE(take.value) << take.failure.value_or("");
    EXPECT_GT(take.value->durationMs, 100);
    EXPECT_TRUE(std::filesystem::is_regular_file(store.file(take.value->id)));
    EXPECT_EQ(send({{"action", "preview"}, {"id", QString::fromStdString(take.value->id)}}), true);
    EXPECT_EQ(send({{"action", "probe"}, {"id", QString::fromStdString(take.value->id)}}).toLongLong(),
              take.value->durationMs);
}

// A take that cannot be stored waits in the engine with its input stopped; the next stop stores it.
TEST_F(RealEngineOnNull, TakeThatCouldNotBeStoredIsStoredByTheNextStop) {
    ASSERT_FALSE(run(engine->startRecording()).failure);
    std::this_thread::sleep_for(300ms);
    // An ordinary file takes the place of the store's audio folder, so the folder cannot be
    // created and storing fails while the take itself is sound.
    const std::filesystem::path audioFolder = store.file("a").parent_path();
    std::filesystem::remove_all(audioFolder);
    std::ofstream(audioFolder) << "not a folder";
    const auto refused = run(engine->stopRecording());
    ASSERT_TRUE(refused.failure);
    EXPECT_TRUE(refused.failure->starts_with("Bad state: Could not create the folder ")) << *refused.failure;
    EXPECT_TRUE(engine->holdsUnstoredTake());

    std::this_thread::sleep_for(500ms); // a take that went on recording would grow by this much
    // The obstacle is removed so that the second stop can create the folder. The bounds tell the
    // two outcomes apart: a take that ended at the first stop is about 300 ms long, while one that
    // went on would have about 800 ms and exceed 700.
    std::filesystem::remove(audioFolder);
    const auto take = run(engine->stopRecording());
    ASSERT_TRUE(take.value) << take.failure.value_or("");
    EXPECT_GT(take.value->durationMs, 200);
    EXPECT_LT(take.value->durationMs, 700);
    EXPECT_TRUE(std::filesystem::is_regular_file(store.file(take.value->id)));
    EXPECT_FALSE(engine->holdsUnstoredTake());
}

TEST_F(RealEngineOnNull, MonitorsTheInputAndClosesForGood) {
    EXPECT_TRUE(engine->monitorInput(true));
    EXPECT_TRUE(engine->inputMonitorRunning());
    EXPECT_TRUE(engine->monitorInput(false));
    // Closing is final: a later start is refused with a failure and does not open the engine
    // again.
    run(engine->close());
    EXPECT_FALSE(engine->hasNative());
    EXPECT_EQ(run(engine->audio({{"action", "start"}})).failure,
              "Bad state: The audio engine is not ready yet.");
}

} // namespace
} // namespace vensara
