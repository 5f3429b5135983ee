// From a prepared song to sound: the controller over the real engine on a JACK server's dummy driver, whose
// output jack_rec records.
#include "audio_engine.h"
#include "jack_peer.h"
#include "jack_recording.h"
#include "manual_audio_loop.h"
#include "task_result.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

// libjack keeps a few small allocations for the life of the process; they are not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjack.so\n";
}

namespace vensara {
namespace {

using namespace std::chrono_literals;
using audio::testing::onsets;
using audio::testing::startRecorder;
using audio::testing::waitFor;
using test_support::follow;
using test_support::ManualAudioLoop;

TEST(AudioEngineOverJack, PreparedClipSoundsAtItsTimeOnTheClicksGrid) {
    std::string failure;
    const std::unique_ptr<test_support::JackPeer> peer = test_support::JackPeer::start(failure);
    if (!peer) {
        GTEST_SKIP() << "a JACK server on its dummy driver could not be started (package jackd2): "
                     << failure;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vensara-jack-engine-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const AudioStore store(folder);
    auto owned = std::make_unique<ManualAudioLoop>();
    ManualAudioLoop& loop = *owned;
    AudioEngine engine([] { return NativeAudio::open(VENSARA_JACK_ENGINE_FOLDER); }, store, std::move(owned));
    const auto run = [&loop](auto task) {
        auto result = follow(std::move(task));
        loop.drain();
        EXPECT_TRUE(result->done);
        EXPECT_FALSE(result->failure) << *result->failure;
        return *result;
    };
    run(engine.initialize());
    ASSERT_TRUE(engine.ready()) << engine.lastError().value_or("");

    // A tenth of a second at 0.8, at 0.75 s: between the first two beats at 120 BPM.
    test_support::writeWav(store.file("burst").replace_extension(".bin"), std::vector<float>(2 * 4800, 0.8f),
                           2);
    const CueList song{Cue(CueData{.id = "cue",
                                   .name = "Burst",
                                   .timeMs = 750,
                                   .kind = EventKind::audio,
                                   .audioId = "burst",
                                   .audioDurationMs = 100,
                                   .laneId = "audio-1"})};
    run(engine.prepare(song));
    run(engine.route("metronome", AudioRoute{"", 0, 1})); // the click alone on the left
    run(engine.route("audio-1", AudioRoute{"", 1, 1}));   // the clip alone on the right
    run(engine.audio(
        {{"action", "mix"}, {"lanes", QVariantMap{{"audio-1", 1.0}}}, {"metronomeVolume", 1.0}}));
    run(engine.settings(ClickSettings{.enabled = true, .lengthMs = 10000, .bpm = 120}));

    // jack_rec drops whole cycles when the machine is busy (beats then come closer than 24000 frames): such a
    // take says nothing about the controller and is taken again.
    std::vector<std::int64_t> clicks;
    std::vector<std::int64_t> clips;
    bool evenBeats = false;
    for (int take = 0; take < 4 && !evenBeats; ++take) {
        const std::filesystem::path recording = folder / ("take" + std::to_string(take) + ".wav");
        const pid_t recorder = startRecorder(recording.string(), 3, 16);
        ASSERT_GT(recorder, 0);
        std::this_thread::sleep_for(500ms);
        run(engine.audio({{"action", "start"}, {"time", 0}}));
        ASSERT_EQ(waitFor(recorder), 0);
        engine.stopAudio();

        int channels = 0;
        const std::vector<float> frames = test_support::readWav(recording, channels);
        ASSERT_EQ(channels, 2);
        clicks = onsets(frames, 2, 0, 4800, 1e-3f);
        clips = onsets(frames, 2, 1, 4800, 1e-3f);
        evenBeats = clicks.size() >= 4;
        for (std::size_t beat = 1; evenBeats && beat < 4; ++beat) {
            evenBeats = std::llabs(clicks[beat] - clicks[0] - static_cast<std::int64_t>(beat) * 24000) <= 1;
        }
    }
    ASSERT_TRUE(evenBeats) << "every take lost cycles";
    ASSERT_EQ(clips.size(), 1u);
    // The beep's first sample (phase 0) is silent: it is heard from the frame after its beat.
    const std::int64_t start = clicks[0] - 1;
    EXPECT_NEAR(static_cast<double>(clips[0] - start), 36000.0, 1.0);
    run(engine.close());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vensara
