/*
 * Sends MIDI through a real JACK server and checks what a receiving peer gets. One group of tests
 * goes through the asynchronous MidiOutput, waiting for its tasks by running the Qt event loop;
 * the other calls the system's functions directly on the test's thread. Both start a peer with its
 * server first, skip when that fails, and let the sending side go before the peer. A receiver has
 * to be listed and connected before delivery can be relied on.
 */
#include "jack_peer.h"
#include "midi_output.h"
#include "midi_system.h"
#include "observed_midi_system.h"
#include "run_until.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::JackPeer;
using test_support::ReceivedMessage;
using test_support::runUntil;
using Bytes = std::vector<std::uint8_t>;

// Turns a task into values that a test can poll. The caller's variables are written through
// pointers and must live until done is set. That happens last, after a failure too, so value and
// failure may be read once it is true.
template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::optional<T>* value, std::string* failure, bool* done) {
    try {
        *value = co_await std::move(task);
    } catch (const VensaraError& error) {
        *failure = error.textForm();
    }
    *done = true;
}

QCoro::Task<> awaitInto(QCoro::Task<> task, std::string* failure, bool* done) {
    try {
        co_await std::move(task);
    } catch (const VensaraError& error) {
        *failure = error.textForm();
    }
    *done = true;
}

// Each test gets its own server peer and its own output. The observation is shared with the system
// behind the output, so that the test can see when that system has gone.
class JackMidi : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        peer = JackPeer::start(failure);
        if (!peer) {
            GTEST_SKIP()
                << "A JACK server on its dummy driver could not be started, so MIDI through JACK is not "
                   "tested: "
                << failure;
        }
        midi = std::make_unique<MidiOutput>(test_support::observedSystem(observation), MidiWorkerTimeouts{});
    }

    // Runs after a skipped SetUp too, when there is no output to dispose of. Otherwise the order
    // is fixed: wait for the disposal, destroy the output, wait until its system is gone, and only
    // then end the peer.
    void TearDown() override {
        if (midi) {
            std::string failure;
            bool done = false;
            awaitInto(midi->dispose(), &failure, &done);
            EXPECT_TRUE(runUntil([&] { return done; }, 10s));
            midi.reset();
            EXPECT_EQ(observation->gone.get_future().wait_for(10s), std::future_status::ready);
        }
        peer.reset();
    }

    // The receiver's port, once the system lists it.
    std::optional<MidiEndpointInfo> receiver() {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            std::optional<std::vector<MidiEndpointInfo>> devices;
            std::string failure;
            bool done = false;
            awaitInto(midi->devices(), &devices, &failure, &done);
            if (!runUntil([&] { return done; }, 10s) || !failure.empty()) {
                ADD_FAILURE() << "listing failed: " << failure;
                return std::nullopt;
            }
            for (const MidiEndpointInfo& device : *devices) {
                if (device.name == peer->receiverPort()) {
                    return device;
                }
            }
            // The condition is never true, so this is a pause of 50 ms between two listings during
            // which Qt events are still handled.
            runUntil([] { return false; }, 50ms);
        }
        return std::nullopt;
    }

    // Gives back the failure's text, which is empty when the selection succeeded.
    std::string select(std::optional<MidiEndpointInfo> device) {
        std::string failure;
        bool done = false;
        awaitInto(midi->select(std::move(device)), &failure, &done);
        EXPECT_TRUE(runUntil([&] { return done; }, 10s));
        return failure;
    }

    int m_argc = 1;
    char m_name[15] = "midi_jack_test";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::unique_ptr<JackPeer> peer;
    std::shared_ptr<test_support::MidiObservation> observation =
        std::make_shared<test_support::MidiObservation>();
    std::unique_ptr<MidiOutput> midi;
};

TEST_F(JackMidi, ReceiverGetsExactlyTheMessagesSentInOrder) {
    const std::optional<MidiEndpointInfo> port = receiver();
    ASSERT_TRUE(port) << peer->receiverPort() << " was never listed";
    ASSERT_EQ(select(port), "");
    EXPECT_EQ(midi->selectedDevice(), port);
    // Selecting alone is not enough: messages sent before the connection is in effect would be
    // lost, and the exact comparison below would fail.
    ASSERT_TRUE(peer->waitUntilConnected(5s));

    // Mixes channels and kinds and includes a message of two bytes, which must arrive without a
    // third byte added.
    const std::vector<Bytes> sent = {
        {0x90, 60, 100}, {0x91, 64, 90}, {0xB0, 7, 100}, {0xC2, 5},
        {0xE0, 0, 64},   {0x80, 60, 0},  {0x91, 64, 0},
    };
    // Shared with the hook, which outlives this body: the output is disposed of only in TearDown, and a send
    // that fails then still reports.
    const auto errors = std::make_shared<std::vector<std::string>>();
    midi->setOnError(std::make_shared<const std::function<void(const std::string&)>>(
        [errors](const std::string& text) { errors->push_back(text); }));
    for (const Bytes& message : sent) {
        midi->send(message);
    }
    ASSERT_TRUE(peer->waitForMessages(sent.size(), 5s));
    runUntil([] { return false; }, 200ms); // nothing more arrives, and every send is answered
    std::vector<Bytes> received;
    for (const ReceivedMessage& message : peer->received()) {
        received.push_back(message.bytes);
    }
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(errors->empty()) << errors->front();
}

// The operating system's MIDI functions, called on the test's thread, with a JACK server to reach.
class JackMidiSystem : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        peer = JackPeer::start(failure);
        if (!peer) {
            GTEST_SKIP() << "A JACK server on its dummy driver could not be started: " << failure;
        }
        system = makeMidiSystem();
    }

    // The system's JACK clients leave before the server ends.
    void TearDown() override {
        system.reset();
        peer.reset();
    }

    std::optional<unsigned> receiverIndex() {
        for (unsigned index = 0; index < system->outputCount(); ++index) {
            if (system->outputName(index) == peer->receiverPort()) {
                return index;
            }
        }
        return std::nullopt;
    }

    // Waits until the message has arrived, for a second at most; what arrived until then.
    std::vector<Bytes> receivedThrough(const Bytes& last) {
        const auto end = std::chrono::steady_clock::now() + 1s;
        std::vector<Bytes> received;
        while (received.empty() || received.back() != last) {
            received.clear();
            for (const ReceivedMessage& message : peer->received()) {
                received.push_back(message.bytes);
            }
            // Asks for one more than the last look found. A message that came in between ends the
            // wait at once, and the time left shrinks with each round.
            if (!peer->waitForMessages(received.size() + 1,
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           end - std::chrono::steady_clock::now()))) {
                break;
            }
        }
        return received;
    }

    // Sends a burst of messages that no other burst repeats: the burst's number in the channel and the first
    // data byte, the note in the second.
    void sendBurst(MidiOutHandle handle) {
        for (std::uint8_t note = 0; note < kBurst; ++note) {
            sent.push_back({static_cast<std::uint8_t>(0x90 | (bursts & 0x0F)),
                            static_cast<std::uint8_t>(bursts >> 4), note});
            EXPECT_EQ(system->shortMessage(handle, packed(sent.back())), kMidiOk) << "burst " << bursts;
        }
        ++bursts;
    }

    // Puts the status in the lowest byte: 0x90, 60, 100 becomes 0x643C90. It reads three bytes, so
    // shorter messages must not be passed.
    static std::uint32_t packed(const Bytes& message) {
        return std::uint32_t{message[0]} | std::uint32_t{message[1]} << 8 | std::uint32_t{message[2]} << 16;
    }

    static constexpr std::uint8_t kBurst = 16;
    std::unique_ptr<JackPeer> peer;
    std::unique_ptr<MidiSystem> system;
    std::vector<Bytes> sent;
    unsigned bursts = 0;
};

// Closing while the server's cycle runs must neither crash nor spoil the next opening.
TEST_F(JackMidiSystem, PortClosedAndReopenedWhileSendingKeepsDelivering) {
    const std::optional<unsigned> index = receiverIndex();
    ASSERT_TRUE(index) << peer->receiverPort() << " is not listed";

    for (unsigned opening = 0; opening < 30; ++opening) {
        const MidiOpenResult opened = system->open(*index);
        ASSERT_EQ(opened.result, kMidiOk) << "opening " << opening;
        sendBurst(opened.handle);
        ASSERT_EQ(system->close(opened.handle), kMidiOk) << "opening " << opening;
        // A handle that was closed has to be refused from then on and must not reach the port
        // opened next.
        ASSERT_EQ(system->shortMessage(opened.handle, packed(sent.back())), kMidiInvalidHandle);
    }

    // A JACK connection takes effect with a later cycle, and what is sent before that is lost; so the
    // port opened last gets a few bursts, until one arrives whole.
    const MidiOpenResult opened = system->open(*index);
    ASSERT_EQ(opened.result, kMidiOk);
    std::vector<Bytes> received;
    // Ends as soon as the last message of a burst has arrived, and gives up after five bursts.
    for (int attempt = 0; attempt < 5 && (received.empty() || received.back() != sent.back()); ++attempt) {
        sendBurst(opened.handle);
        received = receivedThrough(sent.back());
    }
    // Also guards the step back by a whole burst in the next line.
    ASSERT_GE(received.size(), kBurst);
    EXPECT_TRUE(std::equal(received.end() - kBurst, received.end(), sent.end() - kBurst))
        << "no burst to the port opened last arrived whole";
    // Whatever arrived arrived once and in order.
    auto next = sent.begin();
    for (const Bytes& message : received) {
        next = std::find(next, sent.end(), message);
        ASSERT_NE(next, sent.end()) << "a message arrived out of order or twice";
        ++next;
    }
    EXPECT_EQ(system->close(opened.handle), kMidiOk);
}

} // namespace
} // namespace vensara
