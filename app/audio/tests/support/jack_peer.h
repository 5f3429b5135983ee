#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vensara::test_support {

// One message as the receiver got it: the frame at which it arrived, counted from the receiver's start.
struct ReceivedMessage {
    std::int64_t frame = 0;
    std::vector<std::uint8_t> bytes;
};

// A JACK server on its dummy driver and a MIDI receiver (jack_midi_dump) connected to nothing yet, both
// started for one test and ended with it. The server runs under a name of its own, which every JACK client of
// this process uses from then on.
class JackPeer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 64;

    // None, with the reason, when the server or the receiver cannot be started.
    static std::unique_ptr<JackPeer> start(std::string& failure);
    ~JackPeer();
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    // The receiver's MIDI input, named as the system lists it.
    std::string receiverPort() const { return m_receiver + ":input"; }

    std::vector<ReceivedMessage> received() const;
    bool waitForMessages(std::size_t count, std::chrono::milliseconds limit) const;
    // How many cycles the server has reported as late so far.
    std::size_t lateCycles() const;

private:
    JackPeer() = default;

    std::filesystem::path m_folder;
    std::string m_receiver;
    pid_t m_server = -1;
    pid_t m_dump = -1;
};

} // namespace vensara::test_support
