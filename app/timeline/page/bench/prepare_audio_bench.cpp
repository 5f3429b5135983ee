// The page's prepareAudio of a song with 8 backing tracks of 30 s (WAV and FLAC made by sox), through the
// real engine controller and engine on miniaudio's null back end: the call as the song opens, against a
// second call with the song unchanged, which must find every clip, route and waveform in place. Prints the
// fastest of several rounds of each and their ratio, against the target of 0.05.
#include "audio_engine.h"
#include "audio_engine_link.h"
#include "fake_dialogs.h"
#include "page_audio.h"
#include "page_document.h"
#include "run_until.h"
#include "task_result.h"
#include "transport.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vensara;
using test_support::follow;
using test_support::runUntil;

constexpr int kClips = 8;
constexpr Ms kClipMs = 30'000;
constexpr int kRounds = 5;
constexpr double kTargetRatio = 0.05;

// The song's cues and lanes: one backing track in each of 8 sublanes, the files stored as an import would.
struct Stems {
    CueList cues;
    LaneList lanes;
};

std::optional<Stems> makeStems(const AudioStore& store, const std::filesystem::path& folder) {
    std::vector<Cue> cues;
    LaneList lanes = defaultLanes();
    for (int i = 0; i < kClips; ++i) {
        const std::filesystem::path file =
            folder / ("stem" + std::to_string(i) + (i % 2 == 0 ? ".wav" : ".flac"));
        const std::string command =
            "sox -n -r 44100 -c 2 '" + file.string() + "' synth 30 sine " + std::to_string(220 + 55 * i);
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "prepare_audio_bench: %s failed\n", command.c_str());
            return std::nullopt;
        }
        const std::string lane = "backing-" + std::to_string(i + 1);
        if (i > 0) {
            lanes =
                lanes.pushBack(TimelineLane{.id = lane, .name = "Backing Tracks " + std::to_string(i + 1)});
        }
        cues.push_back(Cue(CueData{.id = "cue" + std::to_string(i),
                                   .name = file.filename().string(),
                                   .timeMs = 0,
                                   .kind = EventKind::backing,
                                   .audioId = store.importFile(file),
                                   .audioDurationMs = kClipMs,
                                   .laneId = lane}));
    }
    return Stems{CueList(cues), lanes};
}

// The call's wall time in seconds, through the Qt event loop it yields to; negative when it did not finish
// or reported a failure.
double secondsOf(PageAudio& page, const PageFields& fields) {
    const std::string before = fields.console.statusText();
    const auto begin = std::chrono::steady_clock::now();
    const auto result = follow(page.prepareAudio());
    if (!runUntil([&] { return result->done; }, 60s)) {
        return -1;
    }
    const auto end = std::chrono::steady_clock::now();
    if (fields.console.statusText() != before) {
        std::fprintf(stderr, "prepare_audio_bench: %s\n", fields.console.statusText().c_str());
        return -1;
    }
    return std::chrono::duration<double>(end - begin).count();
}

// One round: the song opens on a new page after another song without clips (every clip is released), and
// the page prepares twice.
bool round(AudioEngine& engine, const AudioStore& store, const Stems& song, double& first,
           double& unchanged) {
    const auto released = follow(engine.prepare(CueList{}));
    if (!runUntil([&] { return released->done; }, 10s) || released->failure) {
        return false;
    }
    AudioEngineLink link(engine);
    test_support::FakeDialogs dialogs;
    PageFields fields;
    fields.cues = song.cues;
    fields.lanes = song.lanes;
    fields.lengthMs = kClipMs;
    fields.loaded = true;
    const auto clock = std::make_shared<QtTransportClock>();
    Transport transport(fields, TransportHooks{}, link, nullptr, clock);
    PageDocument document(fields, transport, nullptr, dialogs, Song{}, PageDocumentHooks{});
    PageAudio page(fields, transport, document, link, store, dialogs, clock, nullptr);
    const double opened = secondsOf(page, fields);
    const double again = secondsOf(page, fields);
    if (opened < 0 || again < 0 || fields.waveforms.size() != kClips) {
        return false;
    }
    first = std::min(first, opened);
    unchanged = std::min(unchanged, again);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vensara-prepare-audio-bench-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const AudioStore store(folder);
    int status = 1;
    if (const std::optional<Stems> song = makeStems(store, folder)) {
        AudioEngine engine([] { return NativeAudio::open(VENSARA_NULL_ENGINE_FOLDER); }, store,
                           makeQtAudioLoop());
        const auto started = follow(engine.initialize());
        runUntil([&] { return started->done; }, 10s);
        double first = 1e9;
        double unchanged = 1e9;
        bool measured = engine.ready();
        for (int i = 0; measured && i < kRounds; ++i) {
            measured = round(engine, store, *song, first, unchanged);
        }
        if (measured) {
            const double ratio = unchanged / first;
            std::printf(
                "prepareAudio of %d backing tracks of %lld s (WAV and FLAC, 44.1 kHz stereo), fastest "
                "of %d rounds\n",
                kClips, static_cast<long long>(kClipMs / 1000), kRounds);
            std::printf("  as the song opens: %.3f ms\n", first * 1000);
            std::printf("  again, unchanged:  %.3f ms\n", unchanged * 1000);
            std::printf("  ratio %.5f; target at most %.2f: %s\n", ratio, kTargetRatio,
                        ratio <= kTargetRatio ? "met" : "missed");
            status = 0;
        } else {
            std::fprintf(stderr, "prepare_audio_bench: %s\n",
                         engine.lastError().value_or("a round did not finish").c_str());
        }
        const auto closed = follow(engine.close());
        runUntil([&] { return closed->done; }, 10s);
    }
    std::filesystem::remove_all(folder);
    return status;
}
