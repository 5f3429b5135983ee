// Measures the song model against its baselines and prints ratios from one run:
//   1. decoding and encoding a 10,000-cue song against the JSON library's own parse and dump of the same
//   text;
//   2. the memory that 200 one-cue edits kept as undo snapshots cost, against a 16 MB budget.

#include "sequence.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace {

// Every allocation of the process is counted, so the live bytes before and after a step tell what it kept.
// The allocator's own block sizes are counted, which adds nothing to each block and so leaves the timings
// alone.
std::atomic<std::size_t> g_liveBytes{0};

void* tryAllocate(std::size_t size) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block) {
        g_liveBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
    }
    return block;
}

void* allocate(std::size_t size) {
    if (void* block = tryAllocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept {
    if (block) {
        g_liveBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}

namespace {

using vensara::Cue;
using vensara::CueData;
using vensara::CueList;
using vensara::EventKind;
using vensara::Json;
using vensara::Song;

constexpr int kCueCount = 10000;
constexpr int kEditCount = 200;
constexpr double kMemoryBudgetMb = 16.0;
constexpr int kRounds = 21;

// A cue of every kind in turn, each valid and with the fields its kind writes.
Cue mixedCue(int i) {
    CueData d;
    d.id = "cue-" + std::to_string(i);
    d.name = "Cue number " + std::to_string(i);
    d.timeMs = static_cast<vensara::Ms>(i) * 250;
    d.kind = static_cast<EventKind>(i % vensara::kEventKindCount);
    switch (d.kind) {
    case EventKind::noteOn:
        d.messages = {{EventKind::noteOn, 1, 60, 100}, {EventKind::controlChange, 2, 7, 90}};
        break;
    case EventKind::audio:
        d.laneId = "audio-1";
        d.audioId = "audio_" + std::to_string(i);
        d.audioDurationMs = 12000;
        d.durationMs = 8000;
        d.offsetMs = 500;
        break;
    case EventKind::backing:
        d.laneId = "backing-1";
        d.audioId = "backing_" + std::to_string(i);
        d.audioDurationMs = 240000;
        break;
    case EventKind::note:
        d.note = "Watch the drummer for the cut";
        break;
    case EventKind::lyric:
    case EventKind::chord:
    case EventKind::section:
        d.durationMs = 2000;
        break;
    case EventKind::tempo:
        d.tempo = 128;
        break;
    case EventKind::countIn:
        d.count = vensara::CountIn::eight;
        break;
    case EventKind::metronome:
        d.on = i % 2 == 0;
        break;
    default:
        break;
    }
    return Cue(std::move(d));
}

Song bigSong() {
    std::vector<Cue> cues;
    cues.reserve(kCueCount);
    for (int i = 0; i < kCueCount; ++i) {
        cues.push_back(mixedCue(i));
    }
    Song song;
    song.id = "song";
    song.setlistId = "setlist";
    song.name = "Benchmark";
    song.duration = vensara::timelineDuration(CueList(cues));
    song.cues = CueList(std::move(cues));
    return song;
}

Song decode(const std::string& text) {
    // The parsed tree goes once the song is built, as it does in any reader of songs.
    const Json map = Json::parse(text);
    std::vector<Cue> cues;
    const Json& list = map.at("cues");
    cues.reserve(list.size());
    for (const auto& entry : list) {
        cues.push_back(Cue::fromJson(entry));
    }
    return Song::fromJson(map, CueList(std::move(cues)), "song", "setlist");
}

template <class Step> double secondsOf(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest round of each is the one least disturbed by the rest of the machine.
double fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

void measureJson() {
    const std::string text = bigSong().toJson().dump();
    std::vector<double> ours;
    std::vector<double> baseline;
    for (int round = 0; round < kRounds; ++round) {
        // Alternating the two keeps drifts of the machine out of the ratio.
        baseline.push_back(secondsOf([&] {
            std::string out = Json::parse(text).dump();
            benchmark::DoNotOptimize(out.data());
        }));
        ours.push_back(secondsOf([&] {
            std::string out = decode(text).toJson().dump();
            benchmark::DoNotOptimize(out.data());
        }));
    }
    const std::string check = decode(text).toJson().dump();
    if (check != text) {
        std::printf("JSON round trip changed the text\n");
        std::exit(1);
    }
    const double ratio = fastest(ours) / fastest(baseline);
    std::printf("JSON: %d-cue song (%zu bytes), decode+encode / parse+dump = %.2fx (target <= 1.5x)\n",
                kCueCount, text.size(), ratio);
}

void measureUndoMemory() {
    const std::size_t before = g_liveBytes.load();
    const Song song = bigSong();
    const std::size_t songBytes = g_liveBytes.load() - before;

    const std::size_t start = g_liveBytes.load();
    std::vector<CueList> snapshots;
    snapshots.reserve(kEditCount);
    CueList cues = song.cues;
    for (int edit = 0; edit < kEditCount; ++edit) {
        // Spread over the whole song so that each edit lands in a different part of the list.
        const auto i = static_cast<std::size_t>(edit) * 7919 % cues.size();
        cues = cues.set(i, cues[i].at(cues[i].timeMs() + 10));
        snapshots.push_back(cues);
    }
    const double extraMb = static_cast<double>(g_liveBytes.load() - start) / (1024.0 * 1024.0);
    std::printf("Undo: song of %d cues takes %.2f MB; %d one-cue edits kept as snapshots take %.2f MB more, "
                "%.3fx of the %.0f MB target\n",
                kCueCount, static_cast<double>(songBytes) / (1024.0 * 1024.0), kEditCount, extraMb,
                extraMb / kMemoryBudgetMb, kMemoryBudgetMb);
}

} // namespace

int main() {
    measureJson();
    measureUndoMemory();
    return 0;
}
