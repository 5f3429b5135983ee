// Measures, in one run on the real 5 ms timer, how late the transport hands each MIDI cue to the MIDI system
// against the cue's ideal time: the instant the playback stopwatch started plus the cue's time after the
// play position. A 60 s song with 1,000 note cues plays MIDI-only (no audio engine) into a recording MIDI
// system, so the figure is the tick's own lateness plus the MIDI worker's hand-over. Printed: min, p50, p99
// and max, the number of early sends (must be 0), and p99 against the target of 6 ms.

#include "fake_midi_system.h"
#include "midi_output.h"
#include "midi_output_link.h"
#include "transport.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace vensara;

constexpr int kCues = 1000;
constexpr Ms kSongMs = 60'000;
constexpr double kTargetP99Ms = 6.0;

// The real clock, noting when each stopwatch starts.
class NotedClock final : public TransportClock {
public:
    std::optional<Clock::time_point> started;

    std::unique_ptr<Stopwatch> stopwatch() override {
        return std::make_unique<Noted>(m_real.stopwatch(), *this);
    }
    std::unique_ptr<Ticker> every(std::chrono::milliseconds period, std::function<void()> tick) override {
        return m_real.every(period, std::move(tick));
    }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override { return m_real.sleep(delay); }

private:
    class Noted final : public Stopwatch {
    public:
        Noted(std::unique_ptr<Stopwatch> real, NotedClock& clock)
            : m_real(std::move(real))
            , m_clock(clock) {}
        void restart() override {
            m_real->restart();
            m_clock.started = Clock::now();
        }
        void stop() override { m_real->stop(); }
        Ms elapsedMs() const override { return m_real->elapsedMs(); }

    private:
        std::unique_ptr<Stopwatch> m_real;
        NotedClock& m_clock;
    };

    QtTransportClock m_real;
};

// No audio engine: the song has neither click nor clips, so it plays its MIDI alone.
class NoEngine final : public TransportEngine {
public:
    bool ready() const override { return false; }
    std::optional<std::string> lastError() const override { return std::nullopt; }
    QCoro::Task<QVariant> audio(QVariantMap) override { co_return QVariant(); }
    QCoro::Task<QVariant> prepare(CueList) override { co_return QVariant(); }
    QCoro::Task<void> settings(ClickSettings) override { co_return; }
    void stopAudio() override {}
    std::optional<double> heardPositionMs() const override { return std::nullopt; }
};

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

QCoro::Task<> selectInto(MidiOutput& midi, MidiEndpointInfo device, bool* done) {
    QCoro::Task<> selecting = midi.select(device);
    co_await selecting;
    *done = true;
}

double percentile(const std::vector<double>& sorted, double p) {
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[index];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto fake = std::make_shared<test_support::FakeMidi>();
    fake->setOutputs({{"Synth"}});
    MidiOutput midi(fake->factory(), MidiWorkerTimeouts{});
    bool selected = false;
    selectInto(midi, MidiEndpointInfo{"0", "Synth"}, &selected);
    if (!runUntil([&] { return selected; }, 10s)) {
        std::fprintf(stderr, "the MIDI output could not be selected\n");
        return 1;
    }

    // Note cues at random whole milliseconds, each on its own channel and note so that its send can be found.
    PageFields fields;
    fields.lengthMs = kSongMs + 1000;
    std::mt19937 random(8);
    std::uniform_int_distribution<Ms> when(0, kSongMs);
    std::map<std::uint32_t, Ms> cueTimes;
    std::vector<Cue> cues;
    for (int i = 0; i < kCues; ++i) {
        CueData data;
        data.id = "cue" + std::to_string(i);
        data.name = data.id;
        data.timeMs = when(random);
        data.kind = EventKind::noteOn;
        data.channel = i % 16 + 1;
        data.number = i / 16;
        data.value = 100;
        const std::vector<std::uint8_t> bytes =
            MidiMessage{EventKind::noteOn, data.channel, data.number, 100}.bytes();
        cueTimes[static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16)] = data.timeMs;
        cues.push_back(Cue(std::move(data)));
    }
    fields.cues = CueList(std::move(cues));

    NoEngine engine;
    auto clock = std::make_shared<NotedClock>();
    MidiOutputLink link(midi);
    Transport transport(fields, TransportHooks{}, engine, &link, clock);
    transport.play();
    if (!transport.playing() || !clock->started) {
        std::fprintf(stderr, "playback did not start: %s\n", fields.console.statusText().c_str());
        return 1;
    }
    runUntil([&] { return !transport.playing(); }, std::chrono::milliseconds(fields.lengthMs + 5000));
    runUntil([&] { return fake->words().size() >= static_cast<std::size_t>(kCues); }, 5s);

    std::vector<double> lateness;
    for (const test_support::FakeMidi::Call& call : fake->calls()) {
        const auto cue = cueTimes.find(static_cast<std::uint32_t>(call.argument));
        if (call.function != "midiOutShortMsg" || cue == cueTimes.end()) {
            continue;
        }
        const auto ideal = *clock->started + std::chrono::milliseconds(cue->second);
        lateness.push_back(std::chrono::duration<double, std::milli>(call.at - ideal).count());
    }
    if (lateness.size() != static_cast<std::size_t>(kCues)) {
        std::fprintf(stderr, "%zu of %d cues were sent\n", lateness.size(), kCues);
        return 1;
    }
    std::sort(lateness.begin(), lateness.end());
    const auto early = std::count_if(lateness.begin(), lateness.end(), [](double ms) { return ms < 0; });
    const double p99 = percentile(lateness, 0.99);
    std::printf(
        "MIDI cue lateness over %d cues in %lld s (5 ms tick): min %.3f ms, p50 %.3f ms, p99 %.3f ms, "
        "max %.3f ms\n",
        kCues, static_cast<long long>(kSongMs / 1000), lateness.front(), percentile(lateness, 0.5), p99,
        lateness.back());
    std::printf("early sends: %lld (must be 0)\n", static_cast<long long>(early));
    std::printf("p99 / target (%.0f ms): %.2f (at most 1)\n", kTargetP99Ms, p99 / kTargetP99Ms);
    return early == 0 && p99 <= kTargetP99Ms ? 0 : 2;
}
