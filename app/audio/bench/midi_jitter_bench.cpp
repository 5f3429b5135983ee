// Measures, in one run, the jitter that the MIDI output's worker adds to what the system's MIDI path delivers
// through a JACK server on its dummy driver with a 64-frame period. Two senders take turns, 5 ms apart, each
// sending 1,000 notes at 10 ms intervals to one receiver: the MIDI output (through its worker), and as the
// baseline the same system MIDI functions called straight from the sending thread. The figure is the
// difference between each arrival interval and its send interval, both read on the server's frame clock, so
// that the dummy driver's late cycles, during which its frames stand still, stay out of it; its median and
// 99th percentile are printed against the target (one period plus 0.5 ms) and against the baseline. The same
// figure on the server's clock source follows, where those late cycles count.

#include "jack_peer.h"
#include "midi_output.h"
#include "midi_system.h"
#include "observed_midi_system.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using vensara::MidiEndpointInfo;
using vensara::MidiOutput;
using vensara::test_support::JackPeer;
using vensara::test_support::ReceivedMessage;

constexpr std::size_t kNotes = 1000;
constexpr auto kInterval = 10ms;
// The baseline's notes fall between the worker's, so that both see the same cycles of the server.
constexpr auto kBaselineOffset = 5ms;
constexpr std::uint8_t kWorkerChannel = 0;
constexpr std::uint8_t kBaselineChannel = 1;

constexpr double kPeriodMs = 1000.0 * JackPeer::kPeriod / JackPeer::kRate;
constexpr double kTargetMs = kPeriodMs + 0.5;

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
            std::fprintf(stderr, "midi_jitter_bench: listing MIDI ports failed: %s\n", failure.c_str());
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

// The baseline sender: the system's MIDI functions with the receiver's port open, called on this thread.
class DirectSender {
public:
    // Fails with the reason when the port is not listed or does not open.
    bool open(const std::string& name, std::string& failure) {
        for (unsigned index = 0, count = m_system->outputCount(); index < count; ++index) {
            if (m_system->outputName(index) == name) {
                const vensara::MidiOpenResult opened = m_system->open(index);
                if (opened.result != vensara::kMidiOk) {
                    failure = "opening " + name + " failed with " + std::to_string(opened.result);
                    return false;
                }
                m_handle = opened.handle;
                return true;
            }
        }
        failure = name + " is not listed";
        return false;
    }
    ~DirectSender() {
        if (m_handle) {
            m_system->close(*m_handle);
        }
    }

    vensara::MidiResult send(const Bytes& message) {
        return m_system->shortMessage(*m_handle, std::uint32_t{message[0]} | std::uint32_t{message[1]} << 8 |
                                                     std::uint32_t{message[2]} << 16);
    }

private:
    std::unique_ptr<vensara::MidiSystem> m_system = vensara::makeMidiSystem();
    std::optional<vensara::MidiOutHandle> m_handle;
};

// One note as it was handed over: on the steady clock, and on the JACK server's two clocks.
struct Sent {
    Clock::time_point at;
    vensara::test_support::JackTime jack;
    Bytes bytes;
};

struct Senders {
    std::vector<Sent> worker;
    std::vector<Sent> baseline;
};

Bytes note(std::uint8_t channel, std::size_t index) {
    return {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(36 + index % 48), 100};
}

// Sends every note when it falls due, keeping the loop turning in between; false when a straight system call
// fails.
bool sendNotes(MidiOutput& midi, DirectSender& direct, const JackPeer& peer, Senders& senders) {
    const Clock::time_point first = Clock::now() + 100ms;
    for (std::size_t i = 0; i < 2 * kNotes; ++i) {
        const bool baseline = i % 2 == 1;
        const Clock::time_point due =
            first + static_cast<int>(i / 2) * kInterval + (baseline ? kBaselineOffset : 0ms);
        runUntil([&] { return Clock::now() >= due - 1ms; }, due);
        while (Clock::now() < due) {
        }
        const Bytes bytes = note(baseline ? kBaselineChannel : kWorkerChannel, i / 2);
        Sent sent{Clock::now(), peer.now(), bytes};
        if (baseline) {
            if (const vensara::MidiResult result = direct.send(bytes); result != vensara::kMidiOk) {
                std::fprintf(stderr, "midi_jitter_bench: a straight system call failed with %u\n", result);
                return false;
            }
            senders.baseline.push_back(std::move(sent));
        } else {
            midi.send(bytes);
            senders.worker.push_back(std::move(sent));
        }
    }
    return true;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values[std::min(rank, values.size() - 1)];
}

// |arrival interval - send interval| in milliseconds for each pair of consecutive notes of one sender, on the
// frame clock or on the clock source.
std::vector<double> differences(const std::vector<Sent>& sent, const std::vector<ReceivedMessage>& received,
                                bool onFrameClock) {
    using vensara::test_support::JackTime;
    const auto interval = [onFrameClock](const JackTime& earlier, const JackTime& later) {
        if (onFrameClock) {
            return 1000.0 *
                   static_cast<double>(vensara::test_support::framesBetween(earlier.frame, later.frame)) /
                   JackPeer::kRate;
        }
        return static_cast<double>(static_cast<std::int64_t>(later.microseconds - earlier.microseconds)) /
               1000.0;
    };
    std::vector<double> result;
    for (std::size_t i = 1; i < sent.size(); ++i) {
        result.push_back(std::abs(interval(received[i - 1].at, received[i].at) -
                                  interval(sent[i - 1].jack, sent[i].jack)));
    }
    return result;
}

// The messages of one channel, in arrival order; false unless they are exactly the notes sent on it.
bool arrivalsOf(const std::vector<ReceivedMessage>& all, const std::vector<Sent>& sent,
                std::vector<ReceivedMessage>& arrivals) {
    const std::uint8_t channel = sent.front().bytes[0] & 0x0F;
    for (const ReceivedMessage& message : all) {
        if ((message.bytes[0] & 0x0F) == channel) {
            arrivals.push_back(message);
        }
    }
    return std::equal(arrivals.begin(), arrivals.end(), sent.begin(), sent.end(),
                      [](const ReceivedMessage& got, const Sent& was) { return got.bytes == was.bytes; });
}

struct Spread {
    double p50 = 0;
    double p99 = 0;
};

Spread spreadOf(const std::vector<double>& values) {
    return {percentile(values, 0.50), percentile(values, 0.99)};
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
    // Shared with the callback, which the output keeps until it is disposed of.
    const auto sendFailures = std::make_shared<std::vector<std::string>>();
    midi.setOnError(std::make_shared<const std::function<void(const std::string&)>>(
        [sendFailures](const std::string& text) { sendFailures->push_back(text); }));
    DirectSender direct;
    if (!direct.open(peer.receiverPort(), failure)) {
        std::fprintf(stderr, "midi_jitter_bench: the baseline sender: %s\n", failure.c_str());
        return false;
    }

    Senders senders;
    if (!sendNotes(midi, direct, peer, senders)) {
        return false;
    }
    peer.waitForMessages(2 * kNotes, 5s);
    runUntil([&] { return false; }, Clock::now() + 100ms); // every send is answered
    const std::vector<ReceivedMessage> received = peer.received();
    std::vector<ReceivedMessage> throughWorker;
    std::vector<ReceivedMessage> straight;
    if (!sendFailures->empty() || received.size() != 2 * kNotes ||
        !arrivalsOf(received, senders.worker, throughWorker) ||
        !arrivalsOf(received, senders.baseline, straight)) {
        std::fprintf(stderr,
                     "midi_jitter_bench: the receiver got %zu messages for the %zu notes sent, not the same "
                     "notes in the same order%s%s\n",
                     received.size(), 2 * kNotes, sendFailures->empty() ? "" : "; a send failed: ",
                     sendFailures->empty() ? "" : sendFailures->front().c_str());
        return false;
    }
    std::vector<Clock::time_point> calledAt;
    {
        std::lock_guard lock(observation.mutex);
        calledAt = observation.sentAt;
    }
    if (calledAt.size() != kNotes) {
        std::fprintf(stderr, "midi_jitter_bench: the worker made %zu system calls for %zu notes\n",
                     calledAt.size(), kNotes);
        return false;
    }
    std::vector<double> workerAlone;
    for (std::size_t i = 1; i < kNotes; ++i) {
        const auto sent = senders.worker[i].at - senders.worker[i - 1].at;
        workerAlone.push_back(std::abs(
            std::chrono::duration<double, std::milli>(calledAt[i] - calledAt[i - 1] - sent).count()));
    }

    const Spread worker = spreadOf(differences(senders.worker, throughWorker, true));
    const Spread baseline = spreadOf(differences(senders.baseline, straight, true));
    const Spread handOver = spreadOf(workerAlone);
    const Spread workerWall = spreadOf(differences(senders.worker, throughWorker, false));
    const Spread baselineWall = spreadOf(differences(senders.baseline, straight, false));

    std::printf(
        "MIDI jitter through JACK: %zu notes per sender at %lld ms intervals, %d-frame period at %d Hz "
        "(%.3f ms)\n",
        kNotes, static_cast<long long>(kInterval.count()), JackPeer::kPeriod, JackPeer::kRate, kPeriodMs);
    std::printf(
        "  Senders, taking turns %lld ms apart: the MIDI output through its worker, and as the baseline the "
        "same system MIDI\n",
        static_cast<long long>(kBaselineOffset.count()));
    std::printf(
        "  calls made straight from the sending thread. Figure: |arrival interval - send interval| over "
        "consecutive notes of\n");
    std::printf(
        "  one sender, both ends on the server's frame clock: a note is sent at the latest cycle's first "
        "frame plus the time\n");
    std::printf(
        "  since the driver woke for it (at most one period), and arrives at its cycle's first frame plus "
        "its offset. Notes\n");
    std::printf("  arrive on cycle starts, so up to one period of the figure is JACK's own.\n");
    std::printf(
        "  through the worker: p50 %.3f ms, p99 %.3f ms; p99 against the target (one period + 0.5 ms = "
        "%.3f ms): %.2f\n",
        worker.p50, worker.p99, kTargetMs, worker.p99 / kTargetMs);
    std::printf(
        "  baseline:           p50 %.3f ms, p99 %.3f ms; the worker against the baseline: p50 %.2f, p99 "
        "%.2f\n",
        baseline.p50, baseline.p99, worker.p50 / baseline.p50, worker.p99 / baseline.p99);
    std::printf(
        "  the worker's hand-over alone (send to its system call, steady clock): p50 %.3f ms, p99 %.3f ms\n",
        handOver.p50, handOver.p99);
    std::printf(
        "  The dummy driver came late %zu times. Its frames stand still while a cycle is late, so the "
        "figure leaves that out;\n",
        peer.lateCycles());
    std::printf(
        "  on the server's clock source instead, a note that waited for a late cycle counts the delay:\n");
    std::printf("  through the worker: p50 %.3f ms, p99 %.3f ms; baseline: p50 %.3f ms, p99 %.3f ms\n",
                workerWall.p50, workerWall.p99, baselineWall.p50, baselineWall.p99);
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
        try {
            measured = measure(midi, *peer, *observation);
        } catch (const std::length_error& error) {
            std::fprintf(stderr, "midi_jitter_bench: %s\n", error.what());
        }
        bool disposed = false;
        awaitInto(midi.dispose(), &failure, &disposed);
        runUntil([&] { return disposed; }, Clock::now() + 10s);
    }
    // The worker's JACK clients close on its own thread, and must be gone before the server is ended.
    observation->gone.get_future().wait_for(10s);
    return measured ? 0 : 1;
}
