// What the lateness benchmarks share: the real clock noting when playback starts, a transport engine that
// is never ready, the event loop run until a condition holds, a recording MIDI output, and the lateness of
// each cue's send against its ideal time.
#pragma once

#include "audio_engine.h"
#include "fake_midi_system.h"
#include "midi_output.h"
#include "transport_clock.h"
#include "transport_engine.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara::bench {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The real clock, noting when each stopwatch starts.
class NotedClock final : public TransportClock {
public:
    std::optional<Clock::time_point> started;

    std::chrono::steady_clock::time_point monotonicNow() const override { return m_real.monotonicNow(); }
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

inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

inline QCoro::Task<> selectInto(MidiOutput& midi, MidiEndpointInfo device, bool* done) {
    QCoro::Task<> selecting = midi.select(device);
    co_await selecting;
    *done = true;
}

inline QCoro::Task<> startEngine(AudioEngine& engine, bool* done) {
    QCoro::Task<> starting = engine.initialize();
    co_await starting;
    *done = true;
}

inline double percentile(const std::vector<double>& sorted, double p) {
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[index];
}

// A note cue whose message's three bytes are its own among the first 32,768 (channel, note and velocity
// told by `index`), noted under those bytes with its time.
inline Cue noteCue(int index, Ms timeMs, std::map<std::uint32_t, Ms>& cueTimes) {
    CueData data;
    data.id = "cue" + std::to_string(index);
    data.name = data.id;
    data.timeMs = timeMs;
    data.kind = EventKind::noteOn;
    data.channel = index % 16 + 1;
    data.number = index / 16 % 128;
    data.value = 1 + index / 2048;
    const std::vector<std::uint8_t> bytes =
        MidiMessage{EventKind::noteOn, data.channel, data.number, data.value}.bytes();
    cueTimes[static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16)] = timeMs;
    return Cue(std::move(data));
}

struct Output {
    std::shared_ptr<test_support::FakeMidi> fake = std::make_shared<test_support::FakeMidi>();
    std::unique_ptr<MidiOutput> midi;
};

inline bool selectOutput(Output& output) {
    output.fake->setOutputs({{"Synth"}});
    output.midi = std::make_unique<MidiOutput>(output.fake->factory(), MidiWorkerTimeouts{});
    bool selected = false;
    selectInto(*output.midi, MidiEndpointInfo{"0", "Synth"}, &selected);
    return runUntil([&] { return selected; }, 10s);
}

// The lateness of the sends of the cues whose times lie in [fromMs, toMs) (a send's three bytes name its
// cue's time), sorted; empty when one of them was not sent.
inline std::vector<double> latenessOf(const Output& output, const std::map<std::uint32_t, Ms>& cueTimes,
                                      Clock::time_point started, Ms fromMs = 0,
                                      Ms toMs = std::numeric_limits<Ms>::max()) {
    const auto counted = [&](Ms timeMs) { return timeMs >= fromMs && timeMs < toMs; };
    const auto expected = static_cast<std::size_t>(std::count_if(
        cueTimes.begin(), cueTimes.end(), [&](const auto& cue) { return counted(cue.second); }));
    runUntil([&] { return output.fake->words().size() >= cueTimes.size(); }, 5s);
    std::vector<double> lateness;
    for (const test_support::FakeMidi::Call& call : output.fake->calls()) {
        const auto cue = cueTimes.find(static_cast<std::uint32_t>(call.argument));
        if (call.function != "midiOutShortMsg" || cue == cueTimes.end() || !counted(cue->second)) {
            continue;
        }
        const auto ideal = started + std::chrono::milliseconds(cue->second);
        lateness.push_back(std::chrono::duration<double, std::milli>(call.at - ideal).count());
    }
    if (lateness.size() != expected) {
        std::fprintf(stderr, "%zu of %zu cues were sent\n", lateness.size(), expected);
        return {};
    }
    std::sort(lateness.begin(), lateness.end());
    return lateness;
}

// One line of figures; with targets, whether they were met (and no send was early: below `earlyBelowMs`).
inline bool report(const char* what, const std::vector<double>& lateness, std::optional<double> targetP99Ms,
                   std::optional<double> targetMaxMs, double earlyBelowMs = 0) {
    if (lateness.empty()) {
        return false;
    }
    const auto early =
        std::count_if(lateness.begin(), lateness.end(), [&](double ms) { return ms < earlyBelowMs; });
    const double p99 = percentile(lateness, 0.99);
    std::printf("%-36s min %7.3f  p50 %7.3f  p99 %7.3f  max %7.3f ms; early %lld%s\n", what, lateness.front(),
                percentile(lateness, 0.5), p99, lateness.back(), static_cast<long long>(early),
                targetP99Ms ? "" : " (baseline)");
    return early == 0 && (!targetP99Ms || p99 <= *targetP99Ms) &&
           (!targetMaxMs || lateness.back() <= *targetMaxMs);
}

} // namespace vensara::bench
