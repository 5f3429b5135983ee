#include "jack_peer.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vensara::test_support {
namespace {

using namespace std::chrono_literals;

// Starts the program with its output in the file; -1 with errno's text when it cannot be started.
pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output,
            std::string& failure) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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

std::size_t lengthOf(std::uint8_t status) {
    if (status < 0xF0) {
        return (status & 0xE0) == 0xC0 ? 2 : 3;
    }
    return status == 0xF2 ? 3 : status == 0xF1 || status == 0xF3 ? 2 : 1;
}

} // namespace

std::unique_ptr<JackPeer> JackPeer::start(std::string& failure) {
    static int started = 0;
    const std::string name = "vensara-midi-" + std::to_string(getpid()) + "-" + std::to_string(++started);
    std::unique_ptr<JackPeer> peer(new JackPeer);
    peer->m_folder = std::filesystem::temp_directory_path() / name;
    peer->m_receiver = name + "-receiver";
    std::error_code error;
    std::filesystem::create_directories(peer->m_folder, error);
    if (error) {
        failure = "no folder for the JACK logs: " + error.message();
        return nullptr;
    }

    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::string rate = std::to_string(kRate);
    const std::string period = std::to_string(kPeriod);
    // Real-time scheduling, and synchronous mode: each cycle waits for every client, so a late cycle delays
    // MIDI instead of dropping it.
    peer->m_server = spawn({"jackd", "-R", "--sync", "-n", name, "-d", "dummy", "-r", rate, "-p", period},
                           peer->m_folder / "jackd.log", failure);
    if (peer->m_server < 0) {
        return nullptr;
    }
    const pid_t waiter = spawn({"jack_wait", "-w", "-t", "5"}, peer->m_folder / "jack_wait.log", failure);
    if (waiter < 0 || finish(waiter, 10s) != 0) {
        failure = "the JACK server did not come up: " + contents(peer->m_folder / "jackd.log");
        return nullptr;
    }
    peer->m_dump =
        spawn({"jack_midi_dump", "-a", peer->m_receiver}, peer->m_folder / "received.txt", failure);
    if (peer->m_dump < 0) {
        return nullptr;
    }
    return peer;
}

JackPeer::~JackPeer() {
    end(m_dump);
    end(m_server);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

// Lines as "  33280: 90 3c 40 note on (channel 0): ...": the frame, the bytes in hex, then a description.
std::vector<ReceivedMessage> JackPeer::received() const {
    std::vector<ReceivedMessage> messages;
    std::istringstream lines(contents(m_folder / "received.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        ReceivedMessage message;
        char colon = 0;
        if (!(fields >> message.frame >> colon) || colon != ':') {
            continue;
        }
        std::string hex;
        while (fields >> hex && hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
               std::isxdigit(static_cast<unsigned char>(hex[1]))) {
            message.bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
            if (message.bytes.size() == lengthOf(message.bytes[0])) {
                break;
            }
        }
        if (!message.bytes.empty()) {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

std::size_t JackPeer::lateCycles() const {
    const std::string log = contents(m_folder / "jackd.log");
    std::size_t count = 0;
    for (std::size_t at = log.find("XRun"); at != std::string::npos; at = log.find("XRun", at + 1)) {
        ++count;
    }
    return count;
}

bool JackPeer::waitForMessages(std::size_t count, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (received().size() < count) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace vensara::test_support
