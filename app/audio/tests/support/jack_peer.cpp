#include "jack_peer.h"

#include "jack_server_files.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vensara::test_support {
namespace {

using namespace std::chrono_literals;

// The program's file, looked up in PATH; the name as it is when it holds a slash or is not found.
std::string located(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (name.find('/') != std::string::npos || !path) {
        return name;
    }
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

// Starts the program with its output in the file; -1 with errno's text when it cannot be started. The program
// gets SIGTERM when the thread that started it ends, so that a test that dies leaves no server behind (JACK
// allows only a few servers at a time).
pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output,
            std::string& failure) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const std::string program = located(arguments[0]);
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The child reports a failed exec through this pipe, which closes unused when the exec succeeds.
    int report[2] = {-1, -1};
    if (file < 0 || pipe2(report, O_CLOEXEC) != 0) {
        failure = arguments[0] + " could not be started: " + std::strerror(errno);
        if (file >= 0) {
            close(file);
        }
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent || dup2(file, STDOUT_FILENO) < 0 ||
            dup2(file, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    const int forkError = errno;
    close(file);
    close(report[1]);
    int error = pid < 0 ? forkError : 0;
    if (pid > 0 && read(report[0], &error, sizeof error) == sizeof error) {
        waitpid(pid, nullptr, 0);
    }
    close(report[0]);
    if (error != 0) {
        failure = arguments[0] + " could not be started: " + std::strerror(error);
        return -1;
    }
    return pid;
}

// Waits for the program to end and gives its exit status, or -1 when it did not end within the limit.
int finish(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void end(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        if (finish(pid, 5s) == -1 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The receiving JACK client. Its process callback runs on JACK's real-time thread, so it only writes into
// slots made beforehand and publishes how many it filled; readers copy the filled ones. It also publishes
// the latest cycle, under a sequence number that is odd while it is being written.
struct JackPeer::Receiver {
    // Short messages only: the MIDI output sends nothing longer.
    static constexpr std::size_t kLongest = 3;
    static constexpr std::size_t kCapacity = 1 << 14;

    struct Slot {
        JackTime at;
        std::size_t size = 0;
        std::array<std::uint8_t, kLongest> bytes{};
    };

    // A cycle: its first frame, and when the driver woke for it on the server's clock source. (JACK's
    // smoothed estimate of that time, which its own frame-to-time conversions use, trails the wake-up by
    // milliseconds on the dummy driver, whose cycles come late.)
    struct Cycle {
        std::uint32_t frame = 0;
        std::uint64_t start = 0;

        JackTime at(std::uint32_t offset) const {
            return {frame + offset, start + static_cast<std::uint64_t>(offset) * 1'000'000 / kRate};
        }
    };

    jack_client_t* client = nullptr;
    jack_port_t* input = nullptr;
    std::array<jack_port_t*, 2> audio{};
    // Interleaved stereo, sized before the recording starts; the cycle writes only what it publishes.
    std::vector<float> audioSamples;
    std::vector<std::uint64_t> cycleStarts; // one a recorded cycle
    std::atomic<bool> recording{false};
    std::atomic<std::size_t> recordedFrames{0};
    std::atomic<std::uint32_t> firstRecordedFrame{0};
    std::atomic<std::size_t> frameJumps{0};
    std::uint32_t nextRecordedFrame = 0; // the real-time thread's own
    std::vector<Slot> slots = std::vector<Slot>(kCapacity);
    std::atomic<std::size_t> filled{0};
    // Events that arrived but could not be kept (no slot left, or longer than a slot).
    std::atomic<std::size_t> unkept{0};
    std::atomic<std::size_t> lateCycles{0};
    std::atomic<std::uint32_t> cycleSequence{0};
    std::atomic<std::uint32_t> cycleFrame{0};
    std::atomic<std::uint64_t> cycleStart{0};

    Receiver() = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (client) {
            jack_client_close(client);
        }
    }

    void publish(const Cycle& cycle) {
        const std::uint32_t sequence = cycleSequence.load(std::memory_order_relaxed);
        cycleSequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        cycleFrame.store(cycle.frame, std::memory_order_relaxed);
        cycleStart.store(cycle.start, std::memory_order_relaxed);
        cycleSequence.store(sequence + 2, std::memory_order_release);
    }

    Cycle latestCycle() const {
        for (;;) {
            const std::uint32_t sequence = cycleSequence.load(std::memory_order_acquire);
            const Cycle cycle{cycleFrame.load(std::memory_order_relaxed),
                              cycleStart.load(std::memory_order_relaxed)};
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence % 2 == 0 && cycleSequence.load(std::memory_order_relaxed) == sequence) {
                return cycle;
            }
        }
    }

    static int process(jack_nframes_t frames, void* self) {
        Receiver& receiver = *static_cast<Receiver*>(self);
        const std::uint64_t now = jack_get_time();
        const std::uint64_t since =
            std::uint64_t{jack_frames_since_cycle_start(receiver.client)} * 1'000'000 / kRate;
        const Cycle cycle{jack_last_frame_time(receiver.client), now > since ? now - since : 0};
        receiver.publish(cycle);
        void* buffer = jack_port_get_buffer(receiver.input, frames);
        std::size_t filled = receiver.filled.load(std::memory_order_relaxed);
        const std::uint32_t events = jack_midi_get_event_count(buffer);
        for (std::uint32_t index = 0; index < events; ++index) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, index) != 0 || filled == kCapacity || event.size == 0 ||
                event.size > kLongest) {
                receiver.unkept.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            Slot& slot = receiver.slots[filled++];
            slot.at = cycle.at(event.time);
            slot.size = event.size;
            std::copy_n(event.buffer, event.size, slot.bytes.begin());
        }
        receiver.filled.store(filled, std::memory_order_release);
        if (receiver.recording.load(std::memory_order_acquire)) {
            receiver.record(cycle, frames);
        }
        return 0;
    }

    void record(const Cycle& cycle, jack_nframes_t frames) {
        const std::uint32_t frame = cycle.frame;
        const std::size_t done = recordedFrames.load(std::memory_order_relaxed);
        if (done == 0) {
            firstRecordedFrame.store(frame, std::memory_order_relaxed);
        } else if (frame != nextRecordedFrame) {
            frameJumps.fetch_add(1, std::memory_order_relaxed);
        }
        nextRecordedFrame = frame + frames;
        const std::size_t room = audioSamples.size() / 2 - done;
        const std::size_t taken = std::min<std::size_t>(frames, room);
        const auto* left = static_cast<const float*>(jack_port_get_buffer(audio[0], frames));
        const auto* right = static_cast<const float*>(jack_port_get_buffer(audio[1], frames));
        for (std::size_t i = 0; i < taken; ++i) {
            audioSamples[2 * (done + i)] = left[i];
            audioSamples[2 * (done + i) + 1] = right[i];
        }
        if (taken > 0) {
            cycleStarts[done / kPeriod] = cycle.start;
        }
        recordedFrames.store(done + taken, std::memory_order_release);
    }

    static int xrun(void* self) {
        static_cast<Receiver*>(self)->lateCycles.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    // Opens and activates the client on the running server; the failure's text otherwise.
    std::string open(const std::string& name) {
        jack_status_t status{};
        client = jack_client_open(name.c_str(),
                                  static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
        if (!client) {
            return "the receiver could not join the JACK server (status " + std::to_string(status) + ")";
        }
        if (jack_get_sample_rate(client) != static_cast<jack_nframes_t>(kRate) ||
            jack_get_buffer_size(client) != static_cast<jack_nframes_t>(kPeriod)) {
            return "the JACK server runs at " + std::to_string(jack_get_sample_rate(client)) + " Hz with " +
                   std::to_string(jack_get_buffer_size(client)) + "-frame periods";
        }
        input = jack_port_register(client, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        audio[0] = jack_port_register(client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        audio[1] = jack_port_register(client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!input || !audio[0] || !audio[1] ||
            jack_set_process_callback(client, &Receiver::process, this) != 0 ||
            jack_set_xrun_callback(client, &Receiver::xrun, this) != 0 || jack_activate(client) != 0) {
            return "the receiver's MIDI input could not be set up";
        }
        return {};
    }
};

JackPeer::JackPeer() = default;

std::unique_ptr<JackPeer> JackPeer::start(std::string& failure) {
    static int started = 0;
    const std::string name = "vensara-midi-" + std::to_string(getpid()) + "-" + std::to_string(++started);
    std::unique_ptr<JackPeer> peer(new JackPeer);
    peer->m_folder = std::filesystem::temp_directory_path() / name;
    std::error_code error;
    std::filesystem::create_directories(peer->m_folder, error);
    if (error) {
        failure = "no folder for the JACK logs: " + error.message();
        return nullptr;
    }

    peer->m_name = name;
    audio::testing::removeDeadTestServers();
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::string rate = std::to_string(kRate);
    const std::string period = std::to_string(kPeriod);
    // Real-time scheduling, and synchronous mode: each cycle waits for every client, so a late cycle delays
    // MIDI instead of dropping it. The wait is ten client time-outs, which default to two periods under
    // real-time scheduling: too short for a loaded machine, where the server then gives up on a cycle and its
    // messages are lost.
    peer->m_server =
        spawn({"jackd", "-R", "--sync", "-t", "500", "-n", name, "-d", "dummy", "-r", rate, "-p", period},
              peer->m_folder / "jackd.log", failure);
    if (peer->m_server < 0) {
        return nullptr;
    }
    const pid_t waiter = spawn({"jack_wait", "-w", "-t", "5"}, peer->m_folder / "jack_wait.log", failure);
    if (waiter < 0 || finish(waiter, 10s) != 0) {
        failure = "the JACK server did not come up: " + contents(peer->m_folder / "jackd.log");
        return nullptr;
    }
    peer->m_receiver = std::make_unique<Receiver>();
    failure = peer->m_receiver->open(name + "-receiver");
    if (!failure.empty()) {
        return nullptr;
    }
    peer->m_receiverPort = jack_port_name(peer->m_receiver->input);
    return peer;
}

JackPeer::~JackPeer() {
    // The receiver leaves the server before the server ends.
    m_receiver.reset();
    end(m_server);
    // A server that had to be killed leaves its files behind.
    if (m_server > 0) {
        audio::testing::removeJackServerFiles(m_name, m_server);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::vector<ReceivedMessage> JackPeer::received() const {
    const std::size_t filled = m_receiver->filled.load(std::memory_order_acquire);
    if (const std::size_t unkept = m_receiver->unkept.load(std::memory_order_relaxed); unkept > 0) {
        throw std::length_error("the JACK receiver could not keep " + std::to_string(unkept) + " of the " +
                                std::to_string(filled + unkept) + " messages it got");
    }
    std::vector<ReceivedMessage> messages;
    messages.reserve(filled);
    for (std::size_t index = 0; index < filled; ++index) {
        const Receiver::Slot& slot = m_receiver->slots[index];
        messages.push_back(
            {slot.at, std::vector<std::uint8_t>(slot.bytes.begin(), slot.bytes.begin() + slot.size)});
    }
    return messages;
}

bool JackPeer::waitForMessages(std::size_t count, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (m_receiver->filled.load(std::memory_order_acquire) < count) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool JackPeer::waitUntilConnected(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (jack_port_connected(m_receiver->input) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    // The sequence moves on by two for every cycle the receiver publishes.
    const std::uint32_t connectedAt = m_receiver->cycleSequence.load(std::memory_order_acquire);
    while (m_receiver->cycleSequence.load(std::memory_order_acquire) - connectedAt < 6) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool JackPeer::connectAudio(const std::string& left, const std::string& right, std::string& failure) {
    Receiver& receiver = *m_receiver;
    const std::string sources[2] = {left, right};
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const int result =
            jack_connect(receiver.client, sources[channel].c_str(), jack_port_name(receiver.audio[channel]));
        if (result != 0 && result != EEXIST) {
            failure =
                sources[channel] + " could not be connected to the receiver (" + std::to_string(result) + ")";
            return false;
        }
    }
    return true;
}

void JackPeer::recordAudio(std::size_t frames) {
    m_receiver->audioSamples.assign(2 * frames, 0.0f);
    m_receiver->cycleStarts.assign(frames / kPeriod + 1, 0);
    m_receiver->recording.store(true, std::memory_order_release);
}

ReceivedAudio JackPeer::receivedAudio() const {
    const Receiver& receiver = *m_receiver;
    const std::size_t frames = receiver.recordedFrames.load(std::memory_order_acquire);
    return {receiver.firstRecordedFrame.load(std::memory_order_relaxed),
            std::vector<float>(receiver.audioSamples.begin(),
                               receiver.audioSamples.begin() + static_cast<std::ptrdiff_t>(2 * frames)),
            receiver.frameJumps.load(std::memory_order_relaxed),
            std::vector<std::uint64_t>(receiver.cycleStarts.begin(),
                                       receiver.cycleStarts.begin() +
                                           static_cast<std::ptrdiff_t>((frames + kPeriod - 1) / kPeriod))};
}

std::size_t JackPeer::lateCycles() const {
    return m_receiver->lateCycles.load(std::memory_order_relaxed);
}

JackTime JackPeer::now() const {
    const Receiver::Cycle cycle = m_receiver->latestCycle();
    const std::uint64_t microseconds = jack_get_time();
    const std::uint64_t since = microseconds > cycle.start ? microseconds - cycle.start : 0;
    const std::uint64_t offset = std::min<std::uint64_t>((since * kRate + 500'000) / 1'000'000, kPeriod);
    return {cycle.frame + static_cast<std::uint32_t>(offset), microseconds};
}

} // namespace vensara::test_support
