// Plays a 10-minute song with a MIDI note on every beat and the click on, through the transport, the real
// engine controller and engine on a JACK server's dummy driver (64-frame period at 48 kHz) and the MIDI
// output to the server's MIDI, the main output chosen by its id (a second output beside the system default,
// which stays open), and prints, as a JACK peer receives both on the server's frame clock, each
// note's frame less that of its click for the first and the last minute (min, p50, p99, max), and the drift:
// the last minute's mean less the first's, against the target of 0.5 ms either way.
#include "audio_engine.h"
#include "audio_engine_link.h"
#include "midi_output.h"
#include "midi_output_link.h"
#include "run_until.h"
#include "show_sync.h"
#include "task_result.h"
#include "transport.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vensara;
using test_support::follow;
using test_support::JackPeer;
using test_support::runUntil;

constexpr Ms kBeatMs = 500; // 120 BPM in 4/4
constexpr std::int64_t kBeatFrames = 24'000;
constexpr int kBeats = 1200; // 10 minutes
constexpr std::size_t kMinute = 120;
constexpr double kTargetDriftMs = 0.5;

// Waits for the step; false with its failure printed when it did not succeed.
template <typename T> bool await(QCoro::Task<T> task, const char* what) {
    const auto result = follow(std::move(task));
    if (!runUntil([&] { return result->done; }, 10s) || result->failure) {
        std::fprintf(stderr, "show_sync_bench: %s failed: %s\n", what,
                     result->failure.value_or("timed out").c_str());
        return false;
    }
    return true;
}

double meanOf(const std::vector<std::int64_t>& frames) {
    double sum = 0;
    for (const std::int64_t frame : frames) {
        sum += static_cast<double>(frame);
    }
    return test_support::framesToMs(sum / static_cast<double>(frames.size()));
}

bool measure(AudioEngine& engine, MidiOutput& midi, JackPeer& peer) {
    if (!await(engine.initialize(), "starting the engine") || !engine.ready()) {
        std::fprintf(stderr, "show_sync_bench: %s\n",
                     engine.lastError().value_or("the engine is not ready").c_str());
        return false;
    }
    const std::optional<MidiEndpointInfo> port = test_support::listedPort(midi, peer.receiverPort());
    std::string failure;
    if (!port || !await(midi.select(*port), "selecting the receiver") || engine.outputs().empty() ||
        !await(engine.selectOutput(engine.outputs().front().id), "choosing the main output") ||
        !await(engine.route("metronome", AudioRoute{"", 0, 1}), "routing the click") ||
        !peer.connectAudio("miniaudio-01:playback0", "miniaudio-01:playback1", failure)) {
        std::fprintf(stderr, "show_sync_bench: no MIDI receiver or audio connection %s\n", failure.c_str());
        return false;
    }
    peer.recordAudio(static_cast<std::size_t>(kBeats * kBeatMs + 5000) * 48);

    PageFields fields;
    fields.lengthMs = kBeats * kBeatMs;
    fields.metronome = true;
    fields.metronomeVolume = 1.0;
    fields.cues = CueList(test_support::notesOnEveryBeat(kBeats, kBeatMs));
    AudioEngineLink link(engine);
    MidiOutputLink midiLink(midi);
    Transport transport(fields, TransportHooks{}, link, &midiLink, std::make_shared<QtTransportClock>());
    transport.play();
    const auto started = std::chrono::steady_clock::now();
    // The playhead follows the server's frame clock, which stands still while the dummy driver runs late.
    if (!runUntil([&] { return transport.playing(); }, 5s) ||
        !runUntil([&] { return !transport.playing(); }, std::chrono::milliseconds(2 * fields.lengthMs))) {
        std::fprintf(stderr, "show_sync_bench: the song did not play through: %s\n",
                     fields.console.statusText().c_str());
        return false;
    }
    const double playedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    runUntil([] { return false; }, 500ms);

    const test_support::ReceivedAudio audio = peer.receivedAudio();
    const std::vector<std::int64_t> clicks = test_support::clickFrames(audio, 0);
    const std::vector<std::int64_t> offsets =
        test_support::midiToClickOffsets(peer.received(), audio, clicks, kBeatFrames);
    if (offsets.size() < 2 * kMinute) {
        std::fprintf(stderr, "show_sync_bench: only %zu notes were received near a click (%zu clicks)\n",
                     offsets.size(), clicks.size());
        return false;
    }
    const std::vector<std::int64_t> first(offsets.begin(), offsets.begin() + kMinute);
    const std::vector<std::int64_t> last(offsets.end() - kMinute, offsets.end());
    const double drift = meanOf(last) - meanOf(first);
    std::printf("MIDI against the click of the chosen main output (not slot 0) on a JACK dummy server "
                "(%d-frame period "
                "at %d Hz): a note on every beat at 120 BPM for 10 minutes\n",
                JackPeer::kPeriod, JackPeer::kRate);
    std::printf(
        "  figure: the note's frame less its click's onset frame, both as a JACK peer receives them\n");
    std::printf("  %zu notes and %zu clicks received\n", offsets.size(), clicks.size());
    std::printf("  first minute: %s\n", test_support::describeOffsets(first).c_str());
    std::printf("  last minute:  %s\n", test_support::describeOffsets(last).c_str());
    std::printf("  drift (last minute's mean less the first's): %.3f ms; target within %.1f ms: %s\n", drift,
                kTargetDriftMs, std::fabs(drift) <= kTargetDriftMs ? "met" : "missed");
    std::printf(
        "  the dummy driver came late %zu times (the song took %.1f s of the system's clock); cycles that "
        "did not follow on: %zu\n",
        peer.lateCycles(), playedSeconds, audio.frameJumps);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string failure;
    const std::unique_ptr<JackPeer> peer = JackPeer::start(failure);
    if (!peer) {
        std::fprintf(stderr, "show_sync_bench: %s\n", failure.c_str());
        return 1;
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vensara-show-sync-" + std::to_string(QCoreApplication::applicationPid()));
    bool measured = false;
    {
        AudioEngine engine([] { return NativeAudio::open(VENSARA_JACK_ENGINE_FOLDER); }, AudioStore(folder),
                           makeQtAudioLoop());
        MidiOutput midi;
        try {
            measured = measure(engine, midi, *peer);
        } catch (const std::length_error& error) {
            std::fprintf(stderr, "show_sync_bench: %s\n", error.what());
        }
        await(midi.dispose(), "closing the MIDI output");
        await(engine.close(), "closing the engine");
    }
    std::filesystem::remove_all(folder);
    return measured ? 0 : 1;
}
