// Measures, in one run on the real 5 ms timer, how late the transport hands each MIDI cue to the MIDI system
// against the cue's ideal time: the instant playback started plus the cue's time after the play position.
// A 30 s song with 10,000 note cues plays MIDI-only into a recording MIDI system, so the figure is the
// tick's own lateness plus the MIDI worker's hand-over: first with nothing drawn (the transport alone),
// then with the whole page shown off screen, following the playhead at 100 % and at 1600 % zoom. Printed
// for each: min, p50, p99 and max, the number of early sends (must be 0); the page's runs against the
// targets of 6 ms at p99 and 12 ms at most.

#include "audio_engine.h"
#include "bench_app.h"
#include "lateness_support.h"
#include "library_store.h"
#include "midi_output.h"
#include "midi_output_link.h"
#include "page_screen.h"
#include "settings_keys.h"
#include "timeline_page.h"
#include "transport.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vensara;
using bench::Clock;
using bench::NoEngine;
using bench::NotedClock;
using bench::Output;
using bench::runUntil;
using bench::selectOutput;

constexpr int kCues = 10'000;
constexpr Ms kSongMs = 30'000;
constexpr double kTargetP99Ms = 6.0;
constexpr double kTargetMaxMs = 12.0;

// Note cues at random whole milliseconds, each with a message of its own so that its send can be found.
struct BenchSong {
    CueList cues;
    std::map<std::uint32_t, Ms> cueTimes;
};

BenchSong makeSong() {
    BenchSong song;
    std::mt19937 random(8);
    std::uniform_int_distribution<Ms> when(0, kSongMs);
    std::vector<Cue> cues;
    for (int i = 0; i < kCues; ++i) {
        cues.push_back(bench::noteCue(i, when(random), song.cueTimes));
    }
    std::sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.timeMs() < b.timeMs(); });
    song.cues = CueList(std::move(cues));
    return song;
}

// The transport alone, with nothing drawn.
std::vector<double> playUndrawn(const BenchSong& song) {
    Output output;
    if (!selectOutput(output)) {
        std::fprintf(stderr, "the MIDI output could not be selected\n");
        return {};
    }
    PageFields fields;
    fields.lengthMs = kSongMs + 1000;
    fields.cues = song.cues;
    NoEngine engine;
    auto clock = std::make_shared<NotedClock>();
    MidiOutputLink link(*output.midi);
    Transport transport(fields, TransportHooks{}, engine, &link, clock);
    transport.play();
    if (!transport.playing() || !clock->started) {
        std::fprintf(stderr, "playback did not start: %s\n", fields.console.statusText().c_str());
        return {};
    }
    runUntil([&] { return !transport.playing(); }, std::chrono::milliseconds(fields.lengthMs + 5000));
    return bench::latenessOf(output, song.cueTimes, *clock->started);
}

// The whole page shown off screen, following the playhead.
std::vector<double> playShown(const BenchSong& song, int zoomPercent, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    LibraryStore library = LibraryStore::openFile(folder / "library.sqlite3");
    library.setSetting(settings::kFollowPlayhead, settings::flagText(true));
    const Song created = library.createSong(library.createSetlist("Bench"), "Bench");
    library.saveSong(created.copyWith({.duration = kSongMs + 1000, .position = 0, .cues = song.cues}));
    // No engine library (the page's start of it fails at once): the song plays its MIDI on the stopwatch, as
    // in the run with nothing drawn, so that the two differ only by the drawing.
    AudioEngine engine([] { return std::shared_ptr<NativeAudio>(); }, AudioStore(folder), makeQtAudioLoop());
    Output output;
    if (!selectOutput(output)) {
        std::fprintf(stderr, "the MIDI output could not be selected\n");
        return {};
    }
    std::vector<double> lateness;
    {
        TimelinePage page(
            PageContract{.library = &library, .song = library.song(created.id), .backLabel = "Bench"}, engine,
            output.midi.get());
        page.resize(1600, 900);
        page.show();
        runUntil([&] { return !page.busy(); }, 10s);
        page.screen().applyZoom(zoomPercent);
        page.rebuildNow();
        runUntil([] { return false; }, 500ms);
        Transport& transport = page.state().transport();
        const Clock::time_point began = Clock::now();
        transport.play();
        runUntil([&] { return !transport.playing(); }, std::chrono::milliseconds(kSongMs + 6000));
        lateness = bench::latenessOf(output, song.cueTimes, began);
    }
    output.midi.reset();
    return lateness;
}

} // namespace

int main(int argc, char** argv) {
    bench::preferOffscreen();
    QApplication app(argc, argv);
    if (!bench::installTheme(app)) {
        return 1;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vensara-lateness-" + std::to_string(QCoreApplication::applicationPid()));
    const BenchSong song = makeSong();
    std::printf(
        "MIDI cue lateness, %d cues in %lld s, 5 ms tick (page targets: p99 <= %.0f ms, max <= %.0f ms)\n",
        kCues, static_cast<long long>(kSongMs / 1000), kTargetP99Ms, kTargetMaxMs);
    bool met = bench::report("nothing drawn", playUndrawn(song), std::nullopt, std::nullopt);
    met = bench::report("page shown, 100 %, following", playShown(song, 100, folder / "100"), kTargetP99Ms,
                        kTargetMaxMs) &&
          met;
    met = bench::report("page shown, 1600 %, following", playShown(song, 1600, folder / "1600"), kTargetP99Ms,
                        kTargetMaxMs) &&
          met;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return met ? 0 : 2;
}
