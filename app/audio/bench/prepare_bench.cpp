// A song's "prepare" when nothing changed, against the first prepare of the same song: the repeat must not
// decode anything again. Runs the real engine on miniaudio's null back end; prints the ratio of the fastest
// of several rounds of each.
#include "audio_engine.h"
#include "manual_audio_loop.h"
#include "task_result.h"
#include "wav_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace vensara;

namespace {

constexpr int kClips = 40;
constexpr int kRounds = 7;

// Draining the loop inside the timed span counts the work queued there too. A prepare that failed
// or is not done after the drain ends the process, so it can't pass for a fast round.
double secondsOf(AudioEngine& engine, test_support::ManualAudioLoop& loop, const CueList& song) {
    const auto begin = std::chrono::steady_clock::now();
    auto result = test_support::follow(engine.prepare(song));
    loop.drain();
    const auto end = std::chrono::steady_clock::now();
    if (!result->done || result->failure) {
        std::fprintf(stderr, "prepare failed: %s\n", result->failure.value_or("did not finish").c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(end - begin).count();
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vensara-prepare-bench-" + std::to_string(getpid()));
    // A process id can come round again, so leftovers under this name are cleared before the store
    // uses the folder.
    std::filesystem::remove_all(folder);
    const AudioStore store(folder);
    std::vector<Cue> cues;
    for (int i = 0; i < kClips; ++i) {
        const std::string id = "clip" + std::to_string(i);
        // Four seconds of stereo each, as short backing stems.
        std::vector<float> samples(2 * 4 * 48000);
        for (std::size_t s = 0; s < samples.size(); ++s) {
            // Values run from 0 to 0.2475, shifted by the clip number so that no two clips are
            // alike: s = 20 and i = 3 give 143 % 100 = 43, hence 0.1075.
            samples[s] = 0.25f * static_cast<float>((s * 7 + static_cast<std::size_t>(i)) % 100) / 100.0f;
        }
        test_support::writeWav(store.file(id).replace_extension(".bin"), samples, 2);
        // A lane's next clip starts just as its last one ends: clips 0 and 4 share backing-1, at 0
        // and 4000 ms.
        cues.push_back(Cue(CueData{.id = "cue" + std::to_string(i),
                                   .name = id,
                                   .timeMs = 1000 * i,
                                   .kind = EventKind::backing,
                                   .audioId = id,
                                   .audioDurationMs = 4000,
                                   .laneId = "backing-" + std::to_string(1 + i % 4)}));
    }
    const CueList song(cues);

    auto owned = std::make_unique<test_support::ManualAudioLoop>();
    // Taken before the move below leaves `owned` null.
    test_support::ManualAudioLoop& loop = *owned;
    AudioEngine engine([] { return NativeAudio::open(VENSARA_NULL_ENGINE_FOLDER); }, store, std::move(owned));
    auto started = test_support::follow(engine.initialize());
    loop.drain();
    if (!engine.ready()) {
        std::fprintf(stderr, "%s\n", engine.lastError().value_or("the engine did not start").c_str());
        return 1;
    }

    double first = 1e9;
    double unchanged = 1e9;
    // Without the empty song, `first` would time a repeat from the second round on. The minimum is
    // kept because other load on the machine only adds time.
    for (int round = 0; round < kRounds; ++round) {
        secondsOf(engine, loop, CueList{}); // another song without clips: every clip is released
        first = std::min(first, secondsOf(engine, loop, song));
        unchanged = std::min(unchanged, secondsOf(engine, loop, song));
    }
    auto closing = test_support::follow(engine.close());
    loop.drain();
    std::filesystem::remove_all(folder);
    // A first prepare of 0.8 s and a repeat of 0.02 s print 0.0250x. The exit status does not
    // depend on the target.
    std::printf("prepare of %d unchanged clips / first prepare: %.4fx (target <= 0.05)\n", kClips,
                unchanged / first);
    return 0;
}
