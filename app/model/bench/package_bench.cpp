// Ratios of song packages against Info-ZIP on the same files, measured in one run: packing a song with
// 100 MB of audio against `zip -1` (target: at most 1.2 times its time), unpacking it against `unzip`, and
// the peak memory of packing and of unpacking, each in a process of its own, against 64 MB.

#include "audio_store.h"
#include "library_store.h"
#include "song_package.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vensara;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kFiles = 4;
constexpr std::size_t kFileBytes = 25u << 20;
constexpr double kMemoryLimitMb = 64.0;

// Sixteen-bit stereo samples of a few tones with noise, which deflate squeezes about as little as it does
// real recordings; written in chunks so that the benchmark itself stays small.
void writeAudio(const fs::path& file, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 600.0);
    std::ofstream out(file, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    std::size_t sample = 0;
    for (std::size_t written = 0; written < kFileBytes; written += chunk.size()) {
        for (std::size_t i = 0; i + 1 < chunk.size(); i += 2, ++sample) {
            const double t = static_cast<double>(sample / 2) / 48000.0;
            const double value =
                6000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 331 * t) + noise(random);
            const auto pcm = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
            chunk[i] = static_cast<char>(pcm & 0xff);
            chunk[i + 1] = static_cast<char>((pcm >> 8) & 0xff);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
}

double secondsOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// The medians of the two contenders' runs, which take turns so that a change of load reaches both alike;
// the first round warms the caches and is not counted.
std::pair<double, double> medians(const std::function<void()>& ours, const std::function<void()>& theirs) {
    std::vector<double> a;
    std::vector<double> b;
    for (int round = 0; round <= kRuns; ++round) {
        const double x = secondsOf(ours);
        const double y = secondsOf(theirs);
        if (round > 0) {
            a.push_back(x);
            b.push_back(y);
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// The peak resident memory, in MB, of a process that runs only `work`.
double peakMb(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the measured process failed\n");
        std::exit(1);
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "vensara-package-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return 1;
    }
    const fs::path folder = pattern;
    const AudioStore audio(folder);
    LibraryStore store = LibraryStore::openFile(folder / "library.sqlite3");
    const std::string setlist = store.createSetlist("Bench");
    Song song = store.createSong(setlist, "Hundred megabytes");
    std::vector<Cue> cues;
    std::string files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string id = "take_" + std::to_string(i);
        writeAudio(audio.file(id).parent_path() / (id + ".bin"), static_cast<unsigned>(i + 1));
        files += " " + id + ".bin";
        cues.push_back(Cue::fromJson(nlohmann::ordered_json::parse(
            R"({"id":"c)" + std::to_string(i) +
            R"(","name":"Take","timeMs":0,"kind":"backing","channel":1,)"
            R"("number":60,"value":100,"laneId":"backing-1","durationMs":60000,"offsetMs":0,"audioId":")" +
            id + R"(","audioDurationMs":60000})")));
    }
    song.cues = CueList(std::move(cues));
    store.saveSong(song);
    song = store.song(song.id);

    // Memory first, while this process is still small: a child inherits what it holds.
    const fs::path ours = folder / "ours.vnt";
    const double idlePeak = peakMb([] {});
    const double packPeak = peakMb([&] { packSong(song, audio, ours); });
    const double unpackPeak = peakMb([&] {
        LibraryStore own = LibraryStore::openFile(folder / "library.sqlite3");
        unpackSong(ours, own, setlist, audio);
    });

    const fs::path theirs = folder / "theirs.zip";
    const std::string zipCommand = "cd '" + (folder / "audio").string() + "' && rm -f '" + theirs.string() +
                                   "' && zip -q -1 '" + theirs.string() + "'" + files;
    const auto [packSeconds, zipSeconds] =
        medians([&] { packSong(song, audio, ours); }, [&] { shell(zipCommand); });

    const fs::path unzipped = folder / "unzipped";
    const std::string unzipCommand = "rm -rf '" + unzipped.string() + "' && unzip -q -o '" + ours.string() +
                                     "' -d '" + unzipped.string() + "'";
    const auto [unpackSeconds, unzipSeconds] = medians(
        [&] {
            const Song read = unpackSong(ours, store, setlist, audio);
            store.deleteSong(read.id);
            for (const Cue& cue : read.cues) {
                audio.remove(*cue.audioId());
            }
        },
        [&] { shell(unzipCommand); });

    std::printf("song package of %d audio files, %zu MB in all\n", kFiles, kFiles * (kFileBytes >> 20));
    std::printf(
        "pack    / zip -1 : %.2fx  (%.3f s / %.3f s; target <= 1.20x)  package %.1f MB, zip %.1f MB\n",
        packSeconds / zipSeconds, packSeconds, zipSeconds,
        static_cast<double>(fs::file_size(ours)) / (1 << 20),
        static_cast<double>(fs::file_size(theirs)) / (1 << 20));
    std::printf("unpack  / unzip  : %.2fx  (%.3f s / %.3f s)\n", unpackSeconds / unzipSeconds, unpackSeconds,
                unzipSeconds);
    std::printf("peak memory pack   / 64 MB : %.2f  (%.1f MB; the benchmark process alone %.1f MB)\n",
                packPeak / kMemoryLimitMb, packPeak, idlePeak);
    std::printf("peak memory unpack / 64 MB : %.2f  (%.1f MB)\n", unpackPeak / kMemoryLimitMb, unpackPeak);

    store.close();
    fs::remove_all(folder);
    return 0;
}
