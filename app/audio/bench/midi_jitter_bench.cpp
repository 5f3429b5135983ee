// Measures the jitter that the MIDI path adds (the worker's thread, RtMidi and one JACK period) in one run
// through a JACK server on its dummy driver with a 64-frame period: 1,000 notes are sent at 10 ms intervals,
// and each interval at which the notes arrive is compared with the interval at which they were sent. Prints
// the median and the 99th percentile of the differences and their ratio to the target, one JACK period plus
// 0.5 ms; then the same for the worker alone (from the send to the system call on its thread), and how many
// of the dummy driver's cycles came late, since a late cycle shifts JACK's clock against the wall clock.

#include "jack_peer.h"
#include "midi_output.h"
#include "observed_midi_system.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vensara::MidiEndpointInfo;
using vensara::MidiOutput;
using vensara::test_support::JackPeer;

constexpr std::size_t kNotes = 1000;
constexpr auto kInterval = 10ms;

// Keeps the Qt loop turning (so that the worker's answers are taken in) until the condition holds or the time
// is up.
bool runUntil(const std::function<bool()>& done, Clock::time_point end) {
    QTimer wake;
    wake.start(1);
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::optional<T>* value, std::string* failure, bool* done) {
    try {
        *value = co_await std::move(task);
    } catch (const vensara::VensaraError& error) {
        *failure = error.textForm();
    }
    *done = true;
}

QCoro::Task<> awaitInto(QCoro::Task<> task, std::string* failure, bool* done) {
    try {
        co_await std::move(task);
    } catch (const vensara::VensaraError& error) {
        *failure = error.textForm();
    }
    *done = true;
}

std::optional<MidiEndpointInfo> receiver(MidiOutput& midi, const std::string& name) {
    const auto end = Clock::now() + 5s;
    while (Clock::now() < end) {
        std::optional<std::vector<MidiEndpointInfo>> devices;
        std::string failure;
        bool done = false;
        awaitInto(midi.devices(), &devices, &failure, &done);
        if (!runUntil([&] { return done; }, Clock::now() + 10s) || !devices) {
            std::fprintf(stderr, "listing MIDI ports failed: %s\n", failure.c_str());
            return std::nullopt;
        }
        for (const MidiEndpointInfo& device : *devices) {
            if (device.name == name) {
                return device;
            }
        }
        runUntil([] { return false; }, Clock::now() + 50ms);
    }
    return std::nullopt;
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values[std::min(rank, values.size() - 1)];
}

void report(const char* what, const std::vector<double>& differences) {
    const double target = 1000.0 * JackPeer::kPeriod / JackPeer::kRate + 0.5;
    const double p50 = percentile(differences, 0.50);
    const double p99 = percentile(differences, 0.99);
    std::printf("  %s: p50 %.3f ms, p99 %.3f ms; against the target p99 <= %.3f ms: p50 %.2f, p99 %.2f\n",
                what, p50, p99, target, p50 / target, p99 / target);
}

// Sends the notes, each when it falls due, keeping the loop turning in between; gives the times of the sends.
std::vector<Clock::time_point> sendNotes(MidiOutput& midi) {
    std::vector<Clock::time_point> sentAt;
    const Clock::time_point first = Clock::now() + 100ms;
    for (std::size_t i = 0; i < kNotes; ++i) {
        const Clock::time_point due = first + static_cast<int>(i) * kInterval;
        runUntil([&] { return Clock::now() >= due - 1ms; }, due);
        while (Clock::now() < due) {
        }
        sentAt.push_back(Clock::now());
        const std::uint8_t noteOn[] = {0x90, static_cast<std::uint8_t>(36 + i % 48), 100};
        midi.send(noteOn);
    }
    return sentAt;
}

bool measure(MidiOutput& midi, const JackPeer& peer, vensara::test_support::MidiObservation& observation) {
    std::string failure;
    const std::optional<MidiEndpointInfo> port = receiver(midi, peer.receiverPort());
    bool done = false;
    if (port) {
        awaitInto(midi.select(port), &failure, &done);
    }
    if (!port || !runUntil([&] { return done; }, Clock::now() + 10s) || !failure.empty()) {
        std::fprintf(stderr, "midi_jitter_bench: could not select %s: %s\n", peer.receiverPort().c_str(),
                     failure.c_str());
        return false;
    }

    const std::vector<Clock::time_point> sentAt = sendNotes(midi);
    peer.waitForMessages(kNotes, 5s);
    const std::vector<vensara::test_support::ReceivedMessage> received = peer.received();
    std::vector<Clock::time_point> calledAt;
    {
        std::lock_guard lock(observation.mutex);
        calledAt = observation.sentAt;
    }
    if (received.size() != kNotes || calledAt.size() != kNotes) {
        std::fprintf(stderr, "midi_jitter_bench: %zu of %zu notes arrived\n", received.size(), kNotes);
        return false;
    }

    std::vector<double> throughJack;
    std::vector<double> workerAlone;
    for (std::size_t i = 1; i < kNotes; ++i) {
        const double sentMs = milliseconds(sentAt[i] - sentAt[i - 1]);
        const double arrivedMs =
            static_cast<double>(received[i].frame - received[i - 1].frame) * 1000.0 / JackPeer::kRate;
        throughJack.push_back(std::abs(arrivedMs - sentMs));
        workerAlone.push_back(std::abs(milliseconds(calledAt[i] - calledAt[i - 1]) - sentMs));
    }
    std::printf("MIDI jitter, difference between send and arrival intervals (%zu notes at %lld ms, %d-frame "
                "period at %d Hz)\n",
                kNotes, static_cast<long long>(kInterval.count()), JackPeer::kPeriod, JackPeer::kRate);
    report("through JACK", throughJack);
    report("the worker alone, send to system call", workerAlone);
    std::printf("  late cycles of the JACK dummy driver in this run: %zu\n", peer.lateCycles());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string failure;
    const std::unique_ptr<JackPeer> peer = JackPeer::start(failure);
    if (!peer) {
        std::fprintf(stderr, "midi_jitter_bench: %s\n", failure.c_str());
        return 1;
    }
    QCoreApplication app(argc, argv);
    auto observation = std::make_shared<vensara::test_support::MidiObservation>();
    bool measured = false;
    {
        MidiOutput midi(vensara::test_support::observedSystem(observation), vensara::MidiWorkerTimeouts{});
        measured = measure(midi, *peer, *observation);
        bool disposed = false;
        awaitInto(midi.dispose(), &failure, &disposed);
        runUntil([&] { return disposed; }, Clock::now() + 10s);
    }
    // The worker's JACK clients close on its own thread, and must be gone before the server is ended.
    observation->gone.get_future().wait_for(10s);
    return measured ? 0 : 1;
}
