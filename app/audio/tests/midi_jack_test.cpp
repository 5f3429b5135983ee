#include "jack_peer.h"
#include "midi_output.h"
#include "observed_midi_system.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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
using Bytes = std::vector<std::uint8_t>;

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

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QTimer wake;
    wake.start(5);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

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
            runUntil([] { return false; }, 50ms);
        }
        return std::nullopt;
    }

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

    const std::vector<Bytes> sent = {
        {0x90, 60, 100}, {0x91, 64, 90}, {0xB0, 7, 100}, {0xC2, 5},
        {0xE0, 0, 64},   {0x80, 60, 0},  {0x91, 64, 0},
    };
    std::vector<std::string> errors;
    midi->setOnError(std::make_shared<const std::function<void(const std::string&)>>(
        [&](const std::string& text) { errors.push_back(text); }));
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
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
} // namespace vensara
