// Measures, in one run on the real 5 ms timer, how late the transport hands MIDI cues to the MIDI system
// while audio files are imported, against a run of the same song without them. A MIDI-only song (a note
// every 50 ms) plays into a recording MIDI system while a 10-minute WAV, FLAC and MP3 (made by sox) are
// imported in turn through the page's audio link, over the engine on miniaudio's null back end. Printed for
// each run: the tick lateness (min, p50, p99, max) and how late a 10 ms timer of the event loop fires (how
// long the loop takes to answer), against the targets during the imports: lateness p99 <= 6 ms and
// max <= 12 ms, the loop's answer p99 <= 50 ms.
//
// The playhead follows the time heard on the output, which moves on a device period at a time; a cue is due
// when that time reaches it. A thread of the benchmark's own reads the heard time every 100 µs, so that the
// tick's lateness is counted from that moment. The lateness against the system's clock from the first cue's
// send, which adds the period's steps and the device thread's own jitter, is printed beside it.

#include "audio_engine.h"
#include "audio_engine_link.h"
#include "fake_dialogs.h"
#include "lateness_support.h"
#include "library_store.h"
#include "midi_output_link.h"
#include "page_audio.h"
#include "page_document.h"
#include "transport.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vensara;
using bench::Clock;

constexpr Ms kNoteEveryMs = 50;
constexpr Ms kBaselineMs = 20'000;
constexpr Ms kLongestMs = 600'000;
constexpr double kTargetP99Ms = 6.0;
constexpr double kTargetMaxMs = 12.0;
constexpr double kTargetAnswerP99Ms = 50.0;
constexpr auto kLoopProbe = 10ms;
constexpr auto kReadHeardEvery = std::chrono::microseconds(100);
// The reader, a thread among the imports' own, notes a change of the heard time late whenever it is woken
// late (2 ms seen): a send counts as early only when it came more than a tick before.
constexpr double kEarlyBelowMs = -5.0;

// How late each firing of a 10 ms timer comes, in ms, while it runs.
class LoopProbe {
public:
    LoopProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kLoopProbe);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            if (m_last) {
                m_late.push_back(
                    std::chrono::duration<double, std::milli>(now - *m_last - kLoopProbe).count());
            }
            m_last = now;
        });
    }
    void start() {
        m_late.clear();
        m_last.reset();
        m_timer.start();
    }
    std::vector<double> stop() {
        m_timer.stop();
        std::sort(m_late.begin(), m_late.end());
        return m_late;
    }

private:
    QTimer m_timer;
    std::optional<Clock::time_point> m_last;
    std::vector<double> m_late;
};

// The engine's heard time, read on a thread of its own while a run plays, noted at each change.
class HeardClock {
public:
    explicit HeardClock(NativeAudio& native)
        : m_native(native) {}
    ~HeardClock() { stop(); }

    void start() {
        m_changes.clear();
        m_running = true;
        m_reader = std::thread([this] {
            // Started before Play: the first reading is where the engine stands, not a moment it was heard.
            double last = m_native.position();
            while (m_running.load(std::memory_order_relaxed)) {
                const double seconds = m_native.position();
                if (seconds != last) {
                    m_changes.emplace_back(Clock::now(), seconds);
                    last = seconds;
                }
                std::this_thread::sleep_for(kReadHeardEvery);
            }
        });
    }
    void stop() {
        m_running = false;
        if (m_reader.joinable()) {
            m_reader.join();
        }
    }

    // When the heard time first reached each cue's song time, with the song's time line `offsetSeconds` from
    // the engine's; a cue never reached is left out.
    std::map<Ms, Clock::time_point> reached(const std::map<std::uint32_t, Ms>& cueTimes,
                                            double offsetSeconds) const {
        std::map<Ms, Clock::time_point> at;
        auto change = m_changes.begin();
        std::vector<Ms> times;
        for (const auto& cue : cueTimes) {
            times.push_back(cue.second);
        }
        std::sort(times.begin(), times.end());
        for (const Ms time : times) {
            while (change != m_changes.end() &&
                   (change->second - offsetSeconds) * 1000.0 < static_cast<double>(time)) {
                ++change;
            }
            if (change == m_changes.end()) {
                break;
            }
            at[time] = change->first;
        }
        return at;
    }

private:
    NativeAudio& m_native;
    std::atomic<bool> m_running{false};
    std::thread m_reader;
    std::vector<std::pair<Clock::time_point, double>> m_changes; // the reader's alone until it is joined
};

// How late each cue in [fromMs, toMs) went out after the heard time reached it, sorted; empty when one of
// them was not sent or not reached.
std::vector<double> latenessAfterHeard(const bench::Output& output,
                                       const std::map<std::uint32_t, Ms>& cueTimes,
                                       const std::map<Ms, Clock::time_point>& reached, Ms fromMs, Ms toMs) {
    std::vector<double> lateness;
    std::size_t expected = 0;
    for (const auto& cue : cueTimes) {
        expected += cue.second >= fromMs && cue.second < toMs ? 1 : 0;
    }
    for (const test_support::FakeMidi::Call& call : output.fake->calls()) {
        const auto cue = cueTimes.find(static_cast<std::uint32_t>(call.argument));
        if (call.function != "midiOutShortMsg" || cue == cueTimes.end() || cue->second < fromMs ||
            cue->second >= toMs) {
            continue;
        }
        const auto heard = reached.find(cue->second);
        if (heard == reached.end()) {
            continue;
        }
        lateness.push_back(std::chrono::duration<double, std::milli>(call.at - heard->second).count());
    }
    if (lateness.size() != expected) {
        std::fprintf(stderr, "%zu of %zu cues were sent and reached by the heard time\n", lateness.size(),
                     expected);
        return {};
    }
    std::sort(lateness.begin(), lateness.end());
    return lateness;
}

// The page's transport, document and audio link on a song of the library, as the page makes them.
struct Page {
    Page(LibraryStore& library, const Song& song, AudioEngineLink& link, MidiOutputLink& midi,
         const AudioStore& store)
        : transport(fields, TransportHooks{}, link, &midi, clock)
        , document(fields, transport, &library, dialogs, song, PageDocumentHooks{})
        , audio(fields, transport, document, link, store, dialogs, clock, nullptr) {
        fields.loaded = true;
        fields.cues = song.cues;
        fields.lengthMs = song.duration;
        // Stored once, as the page does when it opens, so that the import's save writes only its own rows.
        document.persist();
    }

    PageFields fields;
    std::shared_ptr<bench::NotedClock> clock = std::make_shared<bench::NotedClock>();
    test_support::FakeDialogs dialogs;
    Transport transport;
    PageDocument document;
    PageAudio audio;
};

// When the song's time began as heard: the stopwatch starts at Play, the playhead then follows the engine's
// output, whose start lead and latency the first cue's send (at 0 ms) shows.
Clock::time_point heardStart(const bench::Output& output, const std::map<std::uint32_t, Ms>& cueTimes,
                             Clock::time_point played) {
    const std::vector<double> first = bench::latenessOf(output, cueTimes, played, 0, 1);
    const double leadMs = first.empty() ? 0.0 : first.front();
    std::printf("(playback heard %.1f ms after Play; lateness below is counted from then)\n", leadMs);
    return played +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(leadMs));
}

bool sox(const std::filesystem::path& file, const std::string& layout) {
    const std::string command = "sox -n " + layout + " '" + file.string() + "' synth " +
                                std::to_string(kLongestMs / 1000) + " sine 440";
    return std::system(command.c_str()) == 0;
}

void reportAnswers(const char* what, const std::vector<double>& late, bool targeted) {
    if (late.empty()) {
        return;
    }
    std::printf("%-36s p50 %7.3f  p99 %7.3f  max %7.3f ms%s\n", what, bench::percentile(late, 0.5),
                bench::percentile(late, 0.99), late.back(), targeted ? "" : " (baseline)");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vensara-import-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder / "picked");
    const std::vector<std::filesystem::path> files = {
        folder / "picked" / "long.wav", folder / "picked" / "long.flac", folder / "picked" / "long.mp3"};
    if (!sox(files[0], "-r 44100 -c 2 -e floating-point -b 32") || !sox(files[1], "-r 44100 -c 2") ||
        !sox(files[2], "-r 44100 -c 2")) {
        std::fprintf(stderr, "sox could not make the 10-minute files\n");
        return 1;
    }

    // Long enough for the three imports; a note every 50 ms.
    std::map<std::uint32_t, Ms> cueTimes;
    std::vector<Cue> cues;
    for (int i = 0; i * kNoteEveryMs < kLongestMs; ++i) {
        cues.push_back(bench::noteCue(i, i * kNoteEveryMs, cueTimes));
    }
    LibraryStore library = LibraryStore::openFile(folder / "library.sqlite3");
    const Song created = library.createSong(library.createSetlist("Bench"), "Bench");
    library.saveSong(created.copyWith({.duration = kLongestMs + 1000, .position = 0, .cues = CueList(cues)}));
    const Song song = library.song(created.id);

    const AudioStore store(folder / "support");
    AudioEngine engine([] { return NativeAudio::open(VENSARA_NULL_ENGINE_FOLDER); }, store,
                       makeQtAudioLoop());
    bool started = false;
    bench::startEngine(engine, &started);
    if (!bench::runUntil([&] { return started; }, 10s) || !engine.ready()) {
        std::fprintf(stderr, "the audio engine did not start\n");
        return 1;
    }
    AudioEngineLink link(engine);
    LoopProbe probe;
    HeardClock heard(*engine.native());
    bool met = true;
    std::printf(
        "MIDI cue lateness, a note every %lld ms, 5 ms tick; the event loop's answer to a 10 ms timer\n",
        static_cast<long long>(kNoteEveryMs));

    {
        bench::Output output;
        bench::selectOutput(output);
        MidiOutputLink midi(*output.midi);
        Page page(library, song, link, midi, store);
        probe.start();
        heard.start();
        page.transport.play();
        bench::runUntil([] { return false; }, std::chrono::milliseconds(kBaselineMs));
        const double offset = engine.timelineOffset();
        page.transport.pause();
        heard.stop();
        bench::runUntil([] { return false; }, 1s);
        const std::vector<double> answers = probe.stop();
        met = bench::report("without imports: lateness",
                            latenessAfterHeard(output, cueTimes, heard.reached(cueTimes, offset), 0,
                                               kBaselineMs - 1000),
                            std::nullopt, std::nullopt, kEarlyBelowMs) &&
              met;
        bench::report("  against the clock from the first send",
                      bench::latenessOf(output, cueTimes, heardStart(output, cueTimes, *page.clock->started),
                                        0, kBaselineMs - 1000),
                      std::nullopt, std::nullopt);
        reportAnswers("without imports: loop answer", answers, false);
    }
    {
        bench::Output output;
        bench::selectOutput(output);
        MidiOutputLink midi(*output.midi);
        Page page(library, song, link, midi, store);
        heard.start();
        page.transport.play();
        bench::runUntil([] { return false; }, 1s);
        probe.start();
        const Clock::time_point importing = Clock::now();
        page.audio.importAudio(std::nullopt);
        std::exchange(page.dialogs.filesAnswer, nullptr)(files);
        const bool ended = bench::runUntil([&] { return !page.fields.busy; }, 300s);
        const Clock::time_point imported = Clock::now();
        const std::vector<double> answers = probe.stop();
        // The cues due during the imports have all been sent a moment later.
        bench::runUntil([] { return false; }, 1s);
        const double offset = engine.timelineOffset();
        page.transport.pause();
        heard.stop();
        const auto atMs = [&](Clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(t - *page.clock->started).count();
        };
        std::printf("imports took %.1f s: %s\n", std::chrono::duration<double>(imported - importing).count(),
                    ended ? page.fields.console.statusText().c_str() : "not finished");
        met = ended &&
              bench::report("during imports: lateness",
                            latenessAfterHeard(output, cueTimes, heard.reached(cueTimes, offset),
                                               atMs(importing), atMs(imported)),
                            kTargetP99Ms, kTargetMaxMs, kEarlyBelowMs) &&
              met;
        bench::report("  against the clock from the first send",
                      bench::latenessOf(output, cueTimes, heardStart(output, cueTimes, *page.clock->started),
                                        atMs(importing), atMs(imported)),
                      std::nullopt, std::nullopt);
        reportAnswers("during imports: loop answer", answers, true);
        met = met && !answers.empty() && bench::percentile(answers, 0.99) <= kTargetAnswerP99Ms;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return met ? 0 : 2;
}
