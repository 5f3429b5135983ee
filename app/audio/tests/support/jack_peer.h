#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vensara::test_support {

// An instant on the JACK server's two clocks: its frame counter (32 bits, wrapping), and the microseconds of
// its clock source.
struct JackTime {
    std::uint32_t frame = 0;
    std::uint64_t microseconds = 0;
};

// Frames from one reading of the frame counter to a later one.
inline std::int64_t framesBetween(std::uint32_t earlier, std::uint32_t later) {
    return static_cast<std::int32_t>(later - earlier);
}

// One message as the receiver got it: at the frame where its cycle delivered it (the cycle's first frame plus
// the event's offset), and at the time when the driver woke for that cycle plus the offset at the server's
// rate.
struct ReceivedMessage {
    JackTime at;
    std::vector<std::uint8_t> bytes;
};

// Two channels of audio as the receiver got them, interleaved, from the frame of the first one on.
struct ReceivedAudio {
    std::uint32_t firstFrame = 0;
    std::vector<float> samples;
    // How often a cycle did not begin where the one before ended.
    std::size_t frameJumps = 0;
    // When the driver woke for each recorded cycle, in order, on the server's clock (microseconds): where the
    // dummy driver came late, its frames stood still meanwhile.
    std::vector<std::uint64_t> cycleStarts;
};

// A JACK server on its dummy driver, under a name of its own (which every JACK client of this process uses
// from then on), and a receiver: a JACK client of this process whose real-time cycle stamps each MIDI event,
// and which can record two audio inputs on the same frame clock, connected to nothing yet. Both are started
// for one test and ended with it.
class JackPeer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 64;

    // None, with the reason, when the server or the receiver cannot be started. The server ends with the
    // peer, or at the latest with the thread that started it.
    static std::unique_ptr<JackPeer> start(std::string& failure);
    ~JackPeer();
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    // The receiver's MIDI input, named as the system lists it.
    const std::string& receiverPort() const { return m_receiverPort; }

    // Throws std::length_error when more messages arrived than the receiver can keep.
    std::vector<ReceivedMessage> received() const;
    bool waitForMessages(std::size_t count, std::chrono::milliseconds limit) const;
    // Until a sender is connected to the receiver and the server has run two whole cycles since: a new
    // connection carries events only from a later cycle on, so what is sent before then may be lost.
    bool waitUntilConnected(std::chrono::milliseconds limit) const;
    // Connects the receiver's audio inputs to the ports `left` and `right` (inputs sum what reaches them);
    // false with the reason when a port cannot be connected.
    bool connectAudio(const std::string& left, const std::string& right, std::string& failure);
    // Records the audio inputs from the next cycle on, for at most `frames` frames (memory for them is taken
    // now). Once only.
    void recordAudio(std::size_t frames);
    // What was recorded so far.
    ReceivedAudio receivedAudio() const;
    // How many cycles the server has reported as late so far.
    std::size_t lateCycles() const;

    // Now on the server's clocks, from any thread, to place what is sent on the receiver's time lines. The
    // frame is the latest cycle's first frame plus the time since the driver woke for that cycle at the
    // server's rate, at most one period: while the dummy driver's next cycle is late, its frames stand still
    // (where JACK's own estimate of the current frame runs on past the frame that the late cycle starts
    // with).
    JackTime now() const;

private:
    struct Receiver;

    JackPeer();

    std::filesystem::path m_folder;
    std::string m_receiverPort;
    std::string m_name;
    pid_t m_server = -1;
    std::unique_ptr<Receiver> m_receiver;
};

} // namespace vensara::test_support
