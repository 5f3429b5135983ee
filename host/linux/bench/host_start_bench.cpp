// Start to first frame: the Linux host running the test module against a bare Qt program showing one empty
// window, on Qt's offscreen platform and on a private Xvfb. Prints the medians of alternating runs and their
// ratio.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 15;

long long monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Nanoseconds from starting the program to its first paint, or a negative value when it reported none.
long long startToFirstPaint(const std::string& program, const std::vector<std::string>& platform) {
    const std::string clockFile = "/tmp/vensara-first-paint-" + std::to_string(getpid());
    std::remove(clockFile.c_str());
    std::vector<std::string> environment = platform;
    environment.push_back("VENSARA_TEST_FIRST_PAINT_FILE=" + clockFile);
    for (char** entry = environ; *entry; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};

    const long long start = monotonicNow();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream file(clockFile);
    long long painted = -1;
    file >> painted;
    std::remove(clockFile.c_str());
    return painted < 0 ? -1 : painted - start;
}

double medianMs(std::vector<long long> samples) {
    std::sort(samples.begin(), samples.end());
    return static_cast<double>(samples[samples.size() / 2]) / 1e6;
}

// Starts Xvfb on a free display; answers its pid and display name, or pid 0 when it cannot be started.
std::pair<pid_t, std::string> startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
        return {0, {}};
    }
    std::string fd = std::to_string(fds[1]);
    std::string args[] = {"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                    args[5].data(), args[6].data(), args[7].data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv, environ) != 0) {
        pid = 0;
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (pid && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    return {number.empty() ? 0 : pid, ":" + number};
}

// Answers false when a program reported no first paint.
bool measure(const char* name, const std::vector<std::string>& platform) {
    std::vector<long long> host;
    std::vector<long long> floor;
    for (int i = 0; i < kRuns; ++i) {
        const long long hostTime = startToFirstPaint(VENSARA_BENCH_HOST, platform);
        const long long floorTime = startToFirstPaint(VENSARA_BENCH_FLOOR, platform);
        if (hostTime < 0 || floorTime < 0) {
            std::fprintf(stderr, "A program reported no first paint (%s).\n", name);
            return false;
        }
        host.push_back(hostTime);
        floor.push_back(floorTime);
    }
    const double hostMs = medianMs(host);
    const double floorMs = medianMs(floor);
    std::printf("start to first frame, median of %d runs (%s):\n", kRuns, name);
    std::printf("  host with the test module  %8.1f ms\n", hostMs);
    std::printf("  bare Qt window (floor)     %8.1f ms\n", floorMs);
    std::printf("  ratio                      %8.2f x (target <= 1.50 x)\n", hostMs / floorMs);
    return true;
}

} // namespace

int main() {
    if (!measure("offscreen", {"QT_QPA_PLATFORM=offscreen"})) {
        return 1;
    }
    const auto [xvfb, display] = startXvfb();
    if (!xvfb) {
        std::printf("Xvfb could not be started: no measurement on a real display.\n");
        return 0;
    }
    const bool measured = measure("Xvfb", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return measured ? 0 : 1;
}
