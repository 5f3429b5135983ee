// Runs the Linux host with the test module, on Qt's offscreen platform and on a real X display (Xvfb).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using namespace std::chrono_literals;

const std::filesystem::path kStage = VENSARA_TEST_STAGE;
const std::filesystem::path kScreenshots = VENSARA_SCREENSHOT_FOLDER;

// The exit code is also missing when the program could not be started or was ended by a signal, so
// a crash fails the comparison.
struct HostRun {
    std::optional<int> exitCode; // none when it did not end in time
    std::vector<std::string> log;
};

// mkstemp creates the file as well as choosing its name, so each run gets a log of its own;
// runHost removes it after reading.
std::filesystem::path freshLog() {
    char name[] = "/tmp/vensara-host-log-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    return name;
}

// Starts the host with extra environment entries and waits up to 30 seconds for it.
HostRun runHost(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                std::vector<std::string> environment, const std::filesystem::path& workingFolder = kStage) {
    const std::filesystem::path log = freshLog();
    environment.push_back("VENSARA_TEST_MODULE_LOG=" + log.string());
    // Under the leak sanitizer the host reports only leaks of its own, not those of the system's libraries.
    environment.push_back("LSAN_OPTIONS=suppressions=" VENSARA_LSAN_SUPPRESSIONS);
    // Inherited entries go last: glibc's getenv answers the first match, so a DISPLAY or
    // QT_QPA_PLATFORM given by the test wins over an inherited one.
    for (char** entry = environ; *entry; ++entry) {
        environment.emplace_back(*entry);
    }
    // These pointers reach into the strings of environment, which must not change from here until
    // the spawn.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argvText{executable.string()};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvText) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The child inherits the current folder, so it is switched just for the spawn. The folder
    // belongs to the whole process, and a relative executable path would be looked up from
    // workingFolder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(workingFolder);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    std::filesystem::current_path(previous);

    HostRun run;
    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // Collects the killed child so that no zombie stays; the -1 below then marks the
                // timeout and leaves exitCode empty.
                waitpid(pid, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        if (status != -1 && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    std::ifstream file(log);
    for (std::string line; std::getline(file, line);) {
        run.log.push_back(line);
    }
    std::filesystem::remove(log);
    return run;
}

// A private X server on a free display for as long as the object lives.
class Xvfb {
public:
    // Xvfb picks the display number itself and writes it to the inherited pipe end named by
    // -displayfd. A failure leaves m_display empty, which the test checks for.
    Xvfb() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            return;
        }
        const std::string fd = std::to_string(pipeFds[1]);
        std::vector<std::string> argvText{"Xvfb", "-displayfd",   fd,          "-screen",
                                          "0",    "1920x1080x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& argument : argvText) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
            // With 0 the destructor sends no signal; kill on pid 0 would reach the test's own
            // process group.
            m_pid = 0;
        }
        // Without closing the parent's copy of the write end, the read below would never see the
        // end of the pipe and would wait for ever if Xvfb exits without writing a number.
        close(pipeFds[1]);
        // Xvfb writes the display number and a newline once it accepts connections.
        std::string number;
        char c = 0;
        // Reads byte by byte up to the newline: "99" and a newline become the display ":99".
        while (m_pid && read(pipeFds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(pipeFds[0]);
        if (!number.empty()) {
            m_display = ":" + number;
        }
    }
    ~Xvfb() {
        if (m_pid) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// The name becomes part of the test's name and of the screenshot's file name, so it keeps to
// letters, digits and underscores.
struct Platform {
    std::string name;
    bool realDisplay;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Platform.
void PrintTo(const Platform& platform, std::ostream* out) {
    *out << platform.name;
}

class LinuxHostWindow : public ::testing::TestWithParam<Platform> {};

TEST_P(LinuxHostWindow, ShowsTheModuleAfterItsFirstFrameSwitchesFullScreenAndExitsWithZeroWhenClosed) {
    // Declared outside the branch so that the server outlives the host's run.
    std::optional<Xvfb> server;
    std::vector<std::string> environment;
    if (GetParam().realDisplay) {
        server.emplace();
        if (server->display().empty()) {
            GTEST_SKIP() << "Xvfb could not be started; install the package xvfb";
        }
        environment = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + server->display()};
    } else {
        environment = {"QT_QPA_PLATFORM=offscreen"};
    }
    std::filesystem::create_directories(kScreenshots);
    const std::filesystem::path screenshot = kScreenshots / ("host_linux_" + GetParam().name + ".png");
    // A picture left by an earlier run would otherwise satisfy the size check at the end.
    std::filesystem::remove(screenshot);
    environment.push_back("VENSARA_TEST_SCREENSHOT=" + screenshot.string());

    const HostRun run = runHost(kStage / "vensara", {}, environment);
    EXPECT_EQ(run.exitCode, std::optional<int>(0));
    // The whole log in exact order: the window is hidden at the start, and leaving full screen
    // must bring back the same position and size.
    EXPECT_THAT(run.log,
                ElementsAre("start visible=0", "shown title=Vensara geometry=10,10 1280x720",
                            "fullscreen 1 covers=1", "normal 0 geometry=10,10 1280x720", "module shut down"));
    EXPECT_GT(std::filesystem::exists(screenshot) ? std::filesystem::file_size(screenshot) : 0u, 0u);
}

INSTANTIATE_TEST_SUITE_P(Platforms, LinuxHostWindow,
                         ::testing::Values(Platform{"offscreen", false}, Platform{"xvfb", true}),
                         [](const ::testing::TestParamInfo<Platform>& param) { return param.param.name; });

TEST(LinuxHost, HandsArgumentsOnAsUtf8WithoutTheProgramName) {
    // The byte ff cannot occur in UTF-8, so the last argument must arrive as empty text. The
    // literal is split before the e, which the hex escape would otherwise take as another digit.
    const HostRun run = runHost(kStage / "vensara",
                                {"plain", "two words",
                                 "Gr\xc3\xb6\xc3\x9f"
                                 "e\xe2\x99\xaa",
                                 "x\xff"},
                                {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.exitCode, std::optional<int>(0));
    EXPECT_THAT(run.log, IsSupersetOf({"argument plain", "argument two words",
                                       "argument Gr\xc3\xb6\xc3\x9f"
                                       "e\xe2\x99\xaa",
                                       "argument "}));
    // The superset match tolerates extra lines; the count of four shows that the program's name
    // was not handed on as a fifth.
    EXPECT_EQ(std::count_if(run.log.begin(), run.log.end(),
                            [](const std::string& line) { return line.rfind("argument ", 0) == 0; }),
              4);
}

TEST(LinuxHost, ExitsWithOneWhenTheModuleCannotBeLoadedOrStarted) {
    // A copy of the program with no "data" beside it, started in a working folder that holds one.
    const std::filesystem::path alone = std::filesystem::temp_directory_path() / "vensara-host-without-data";
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(kStage / "vensara", alone / "vensara",
                               std::filesystem::copy_options::overwrite_existing);
    const HostRun withoutData = runHost(alone / "vensara", {}, {"QT_QPA_PLATFORM=offscreen"}, kStage);
    std::filesystem::remove_all(alone);
    EXPECT_EQ(withoutData.exitCode, std::optional<int>(1));
    // An empty log shows that the module in the working folder was not run.
    EXPECT_TRUE(withoutData.log.empty());

    const HostRun failing =
        runHost(kStage / "vensara", {}, {"QT_QPA_PLATFORM=offscreen", "VENSARA_TEST_MODULE_FAIL=1"});
    EXPECT_EQ(failing.exitCode, std::optional<int>(1));
    // Here the module does start and log before it fails, so no line about a shown window or a
    // shutdown follows.
    EXPECT_THAT(failing.log, ElementsAre("start visible=0"));
}

} // namespace
