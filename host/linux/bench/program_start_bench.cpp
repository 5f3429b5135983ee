// Start to first frame of the real program with a library of 500 songs in 20 collections, against the host
// with the test module. Both are timed the same way from outside: from starting the program until its window
// is mapped on a private Xvfb, which the host does only once the first frame is drawn. Runs alternate; the
// medians and their ratio are printed.

#include "library_store.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;
constexpr int kCollections = 20;
constexpr int kSongsPerCollection = 25;
constexpr auto kTimeout = std::chrono::seconds(30);

// A user whose data folder holds the library, with a sound card that discards what it plays and no JACK
// server or sound server of the machine's, set for this process and so for the programs it starts.
std::filesystem::path makeUser() {
    char name[] = "/tmp/vensara-start-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(name);
    for (const char* sub : {"home", "data", "config", "runtime"}) {
        std::filesystem::create_directories(folder / sub);
    }
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    std::ofstream(folder / "home" / ".asoundrc") << "pcm.!default { type null }\n";
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", ("vensara-start-bench-" + std::to_string(getpid())).c_str(), 1);
    unsetenv("PULSE_SERVER");
    return folder;
}

void fillLibrary() {
    vensara::LibraryStore store = vensara::LibraryStore::open();
    for (int c = 0; c < kCollections; ++c) {
        const std::string setlist = store.createSetlist("Collection " + std::to_string(c + 1));
        for (int s = 0; s < kSongsPerCollection; ++s) {
            const vensara::Song song = store.createSong(setlist, "Song " + std::to_string(s + 1));
            store.saveSong(song.copyWith({.chosenDuration = 150000 + 7000 * s}));
        }
    }
    store.close();
}

// Starts Xvfb on a free display; answers its pid and display name, or none when it cannot be started.
std::optional<std::pair<pid_t, std::string>> startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
        return std::nullopt;
    }
    std::string args[] = {"Xvfb",      "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x900x24",
                          "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Its notes on the display numbers it passes over would clutter the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "Xvfb", &quiet, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (started && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (!started || number.empty()) {
        return std::nullopt;
    }
    return std::pair{pid, ":" + number};
}

// The X server's map events of top-level windows.
class MapWatch {
public:
    explicit MapWatch(const std::string& display)
        : m_connection(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ready = true;
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool ready() const { return m_ready; }

    void forget() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            std::free(event);
        }
    }

    // Waits for a window other than a popup to be mapped; false when none was by the deadline.
    bool waitForMap(Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped) {
                    return true;
                }
            }
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            poll(&descriptor, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        }
        return false;
    }

private:
    xcb_connection_t* m_connection;
    bool m_ready = false;
};

// Time from starting the program until its window is mapped; none when it showed none in time.
std::optional<Clock::duration> startToWindow(const char* program, MapWatch& watch) {
    watch.forget();
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        return std::nullopt;
    }
    const bool mapped = watch.waitForMap(start + kTimeout);
    const Clock::duration elapsed = Clock::now() - start;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!mapped) {
        return std::nullopt;
    }
    return elapsed;
}

double medianMs(std::vector<Clock::duration> samples) {
    std::sort(samples.begin(), samples.end());
    return std::chrono::duration<double, std::milli>(samples[samples.size() / 2]).count();
}

int measure(const std::string& display) {
    MapWatch watch(display);
    if (!watch.ready()) {
        std::fprintf(stderr, "Cannot connect to the X server %s.\n", display.c_str());
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<Clock::duration> program;
    std::vector<Clock::duration> host;
    // One untimed start of each first, so that both are timed with the files in the page cache.
    for (int run = -1; run < kRuns; ++run) {
        // Alternating which goes first spreads any drift of the machine over both sides.
        const bool programFirst = run % 2 == 0;
        std::optional<Clock::duration> times[2];
        for (int side = 0; side < 2; ++side) {
            const bool isProgram = (side == 0) == programFirst;
            times[isProgram ? 0 : 1] =
                startToWindow(isProgram ? VENSARA_BENCH_PROGRAM : VENSARA_BENCH_HOST, watch);
        }
        if (!times[0] || !times[1]) {
            std::fprintf(stderr, "The %s showed no window within %lld seconds.\n",
                         times[0] ? "host with the test module" : "program",
                         static_cast<long long>(kTimeout.count()));
            return 1;
        }
        if (run >= 0) {
            program.push_back(*times[0]);
            host.push_back(*times[1]);
        }
    }
    const double programMs = medianMs(program);
    const double hostMs = medianMs(host);
    std::printf("start to first frame on Xvfb, median of %d alternating runs:\n", kRuns);
    std::printf("  program, %d songs in %d collections  %8.1f ms\n", kCollections * kSongsPerCollection,
                kCollections, programMs);
    std::printf("  host with the test module           %8.1f ms\n", hostMs);
    std::printf("  ratio                               %8.2f x (target <= 1.50 x)\n", programMs / hostMs);
    return 0;
}

} // namespace

int main() {
    const std::filesystem::path user = makeUser();
    int code = 1;
    try {
        fillLibrary();
        if (const auto xvfb = startXvfb()) {
            code = measure(xvfb->second);
            kill(xvfb->first, SIGTERM);
            waitpid(xvfb->first, nullptr, 0);
        } else {
            std::fprintf(stderr, "Xvfb could not be started; install the package xvfb.\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    std::filesystem::remove_all(user);
    return code;
}
