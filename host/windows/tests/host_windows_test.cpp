// Runs the host program against the stand-in embedding and plug-ins and watches its window from outside.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr wchar_t kWindowClass[] = L"QUORVEL_RUNNER_WIN32_WINDOW";
// Posted to the view by a test to let go of a first frame that was held back.
constexpr UINT kFirstFrameMessage = WM_APP + 1;
// A message the engine side answers itself, with 42, so that a test can tell it never fell through
// to the host's own handling.
constexpr UINT kEngineMessage = WM_APP + 2;

constexpr wchar_t kDesktopName[] = L"vensara-host-tests";

// The host's windows live on a desktop of their own, which Wine shows as a virtual desktop of a fixed size
// large enough for the window at 144 DPI, whatever the size of the display.
class TestDesktop : public ::testing::Environment {
public:
    void SetUp() override {
        const wchar_t size[] = L"2560x1600";
        // The size is stored under the desktop's name before that desktop is created. The byte
        // count includes the terminator, as a REG_SZ value needs.
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", kDesktopName, REG_SZ, size,
                        sizeof size);
        HDESK desktop = CreateDesktopW(kDesktopName, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ASSERT_NE(desktop, nullptr);
        // Window searches look at the calling thread's desktop, so the test thread has to move to
        // where the host's windows will open. The call fails for a thread that already owns
        // windows, which is why it comes before the tests.
        ASSERT_TRUE(SetThreadDesktop(desktop));
    }
};

// Registering during static initialisation puts the desktop in place before the first test runs.
// GoogleTest owns the object and deletes it.
const auto* const testDesktop = ::testing::AddGlobalTestEnvironment(new TestDesktop);

std::wstring folderOf(const std::wstring& file) {
    // Without a separator the whole text comes back, since the search then gives npos as the
    // length.
    return file.substr(0, file.find_last_of(L"\\/"));
}

std::wstring testFolder() {
    wchar_t file[MAX_PATH];
    GetModuleFileNameW(nullptr, file, MAX_PATH);
    return folderOf(file);
}

std::wstring stageFolder() {
    return testFolder() + L"\\stage";
}

std::wstring hostExecutable() {
    return stageFolder() + L"\\vensara.exe";
}

std::string utf8(const std::wstring& text) {
    // The length is passed explicitly, so the size holds no terminator. Unlike the host's own
    // conversion, this one replaces invalid units instead of refusing the text, which suits
    // messages and file names.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// One run of the host, with the stand-in options as environment variables of the child.
class HostRun {
public:
    struct Options {
        // By default the staged program runs, with its data folder beside it; a test names another
        // copy to take that folder away.
        std::wstring executable = hostExecutable();
        std::wstring arguments;
        std::wstring workingFolder;
        // When empty, the variable is removed from the child's environment rather than set to some
        // default.
        std::optional<int> dpi;
        bool holdFirstFrame = false;
        // A file that standard output and standard error are redirected to.
        std::wstring output;
    };

    explicit HostRun(const Options& options) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        wchar_t log[MAX_PATH];
        // The unique number 0 makes the call create the file as well, so the log can be opened and
        // reads as empty before the child has written to it.
        GetTempFileNameW(temp, L"vhl", 0, log);
        m_log = log;

        // The child inherits these variables from this process, so they are set just before it is
        // created and removed right after. Two runs must not be constructed at the same time, or
        // one would start with the other's options.
        SetEnvironmentVariableW(L"VENSARA_STANDIN_LOG", m_log.c_str());
        // The temporary text lives until the call has returned, which is long enough, because the
        // system copies the value.
        SetEnvironmentVariableW(L"VENSARA_STANDIN_DPI",
                                options.dpi ? std::to_wstring(*options.dpi).c_str() : nullptr);
        SetEnvironmentVariableW(L"VENSARA_STANDIN_HOLD_FIRST_FRAME", options.holdFirstFrame ? L"1" : nullptr);

        // The quotes keep a path with spaces together as the program's name, so the arguments that
        // follow are split where the test means them to be.
        std::wstring commandLine = L"\"" + options.executable + L"\"";
        if (!options.arguments.empty()) {
            commandLine += L" " + options.arguments;
        }
        // The startup record takes a pointer to writable text, so the constant name is copied into
        // a string that outlives the call.
        std::wstring desktopName = kDesktopName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.lpDesktop = desktopName.data();
        HANDLE output = INVALID_HANDLE_VALUE;
        if (!options.output.empty()) {
            // Only a handle marked inheritable reaches the child. Sharing for reading lets a test
            // open the file while the host still writes to it.
            SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
            output = CreateFileW(options.output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = output;
            startup.hStdError = output;
        }
        // Handles are inherited only when there is a file to hand over; otherwise the child gets
        // none of the test's own. The command line is passed as writable text because
        // CreateProcessW may change it in place.
        m_started = CreateProcessW(options.executable.c_str(), commandLine.data(), nullptr, nullptr,
                                   output != INVALID_HANDLE_VALUE, 0, nullptr,
                                   options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(),
                                   &startup, &m_process) != 0;
        // The child has its own copy of the handle by now, so this one is closed and the file is
        // held open by the host alone.
        if (output != INVALID_HANDLE_VALUE) {
            CloseHandle(output);
        }
        SetEnvironmentVariableW(L"VENSARA_STANDIN_LOG", nullptr);
        SetEnvironmentVariableW(L"VENSARA_STANDIN_DPI", nullptr);
        SetEnvironmentVariableW(L"VENSARA_STANDIN_HOLD_FIRST_FRAME", nullptr);
    }

    ~HostRun() {
        if (m_started) {
            // A wait of zero only asks whether the host has ended. One left running, as after a
            // failed assertion, is killed and waited for, so that it no longer holds the log when
            // that is deleted below.
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_process.hProcess, 99);
                WaitForSingleObject(m_process.hProcess, 5000);
            }
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
        DeleteFileW(m_log.c_str());
    }

    bool started() const { return m_started; }

    // The host's top-level window of its class, waited for.
    HWND window(const wchar_t* windowClass = kWindowClass) const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            HWND candidate = nullptr;
            // Each search goes on from the previous hit. Windows of the same class that belong to
            // another process, such as an earlier run, are passed over by comparing the process
            // identifier.
            while ((candidate = FindWindowExW(nullptr, candidate, windowClass, nullptr)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(candidate, &owner);
                if (owner == m_process.dwProcessId) {
                    return candidate;
                }
            }
            // This wait is also the pause between two searches. It ends early when the host exits,
            // so a host that failed to start gives null at once instead of after 20 seconds.
            if (WaitForSingleObject(m_process.hProcess, 20) == WAIT_OBJECT_0) {
                return nullptr;
            }
        }
        return nullptr;
    }

    std::optional<DWORD> exitCode(std::chrono::milliseconds timeout = 20s) const {
        // An empty answer means the host was still running when the time was up, so a short
        // timeout can also show that it is waiting for something.
        if (WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

    std::vector<std::string> log() const {
        // The file is read from the start on every call, so a test polling for a line sees what
        // was added since. Binary mode leaves the line contents as they were written.
        std::ifstream file(utf8(m_log), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The log lines that begin with `prefix`, with the prefix taken off.
    std::vector<std::string> logged(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : log()) {
            // Searching backwards from position 0 can match only at the start of the line. A line
            // equal to the prefix yields an empty text, so comparing with a single "" means the
            // event was logged exactly once.
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line.substr(prefix.size()));
            }
        }
        return found;
    }

private:
    std::wstring m_log;
    PROCESS_INFORMATION m_process{};
    // Guards the handles: when the process could not be created there is nothing to wait for, kill
    // or close.
    bool m_started = false;
};

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The condition is tried before the clock is looked at, so one that already holds returns
    // without a pause, and it runs at least once. It may run many times and must tolerate that.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::wstring windowText(HWND window) {
    // Texts longer than 255 characters are cut off; when nothing can be read the zeroed buffer
    // gives an empty text.
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring className(HWND window) {
    wchar_t text[256] = {};
    GetClassNameW(window, text, 256);
    return text;
}

TEST(WindowsHost, VersionResourceCarriesTheProductIdentity) {
    const std::wstring file = hostExecutable();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, data.data()));

    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } entries[] = {
        {L"CompanyName", L"ov.vensara"},       {L"ProductName", L"Vensara"},
        {L"FileDescription", L"Vensara"},      {L"InternalName", L"Vensara"},
        {L"OriginalFilename", L"vensara.exe"}, {L"FileVersion", L"0.1.0+1"},
        {L"ProductVersion", L"0.1.0+1"},
    };
    for (const auto& entry : entries) {
        // The block name joins the language 0409 and the code page 04e4 in hexadecimal. It has to
        // agree with the translation entry checked at the end of this test, which is where readers
        // of the resource look up the name.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + entry.key;
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), path.c_str(), &value, &length)) << utf8(entry.key);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), entry.value) << utf8(entry.key);
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes, and the two 16-bit values read below take four.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04e4);
}

TEST(WindowsHost, CarriesIconGroupOfSevenPngImagesAndManifest) {
    // Loaded as data, the program's resources can be read without any of its code running.
    HMODULE module = LoadLibraryExW(hostExecutable().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);

#pragma pack(push, 2)
    // The packing makes an entry 14 bytes long, as it is stored in the file. With natural
    // alignment the compiler would pad it to 16, and the second entry would be read two bytes too
    // far along.
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
    // The group begins with three 16-bit values, the last of which is the number of images; the
    // entries follow directly after them.
    ASSERT_EQ(directory[2], 7);
    const auto* entries = reinterpret_cast<const GroupEntry*>(directory + 3);
    std::vector<int> sides;
    for (int i = 0; i < 7; ++i) {
        // The width is a single byte, which cannot hold 256, so the format stores that size as 0.
        sides.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bitCount, 32);
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3)); // RT_ICON
        ASSERT_NE(image, nullptr);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, image)));
        // A PNG file starts with one non-text byte followed by these three letters, hence the
        // offset of 1.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 1, 3), "PNG");
    }
    EXPECT_THAT(sides, ElementsAre(16, 24, 32, 48, 64, 128, 256));

    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    // The resource has no terminator, so its length has to come from the resource table.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    EXPECT_THAT(text, HasSubstr("level=\"asInvoker\" uiAccess=\"false\""));
    EXPECT_THAT(text, HasSubstr(">PerMonitorV2<"));
    EXPECT_THAT(text, HasSubstr("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
    FreeLibrary(module);
}

TEST(WindowsHost, WindowStaysHiddenUntilTheFirstFrameAndItsViewFillsIt) {
    // With the first frame held back, the hidden state lasts until the test ends it, so it can be
    // examined without a race.
    HostRun host({.holdFirstFrame = true});
    ASSERT_TRUE(host.started());
    HWND window = host.window();
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(windowText(window), L"Vensara");
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // Comparing with the full mask demands every bit of the style; a plain test for non-zero would
    // accept a window with only some of them.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // The view becomes the window's child just after the window is made.
    HWND view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = GetWindow(window, GW_CHILD)) != nullptr; }));
    EXPECT_EQ(className(view), L"VensaraStandInView");
    // The host asks for the redraw as the last step of creation. From here on nothing but the
    // first frame is missing.
    ASSERT_TRUE(waitUntil([&] { return !host.logged("redraw").empty(); }));
    // A window shown too early would appear within this pause; without it the check could pass
    // merely by coming first.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(IsWindowVisible(window));

    PostMessageW(view, kFirstFrameMessage, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(window) != 0; }));

    RECT client{};
    GetClientRect(window, &client);
    RECT child{};
    GetWindowRect(view, &child);
    // The view's rectangle is in screen coordinates. Mapping its two corners into the window's
    // client area makes it comparable with the client rectangle, whose origin is 0,0.
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&child), 2);
    EXPECT_EQ(child.left, client.left);
    EXPECT_EQ(child.top, client.top);
    EXPECT_EQ(child.right, client.right);
    EXPECT_EQ(child.bottom, client.bottom);
    // The view was made at the size of the client area.
    EXPECT_THAT(host.logged("view "),
                ElementsAre(std::to_string(client.right) + "x" + std::to_string(client.bottom)));

    // After a resize the view still fills the client area.
    SetWindowPos(window, nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(waitUntil([&] {
        GetClientRect(window, &client);
        GetWindowRect(view, &child);
        // 900 is the outer width, so the client area must end up narrower. The old client area was
        // wider than that, so this part also shows that the resize has taken effect before the
        // view is compared.
        return client.right < 900 && child.right - child.left == client.right &&
               child.bottom - child.top == client.bottom;
    }));
}

TEST(WindowsHost, DescribesTheModuleBesideTheExecutableAndRegistersPluginsInOrder) {
    // The working folder is the one above the stage, so paths built from it instead of from the
    // executable's place would differ from those expected below.
    HostRun host({.workingFolder = testFolder()});
    ASSERT_TRUE(host.started());
    HWND window = host.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(window) != 0; }));

    const std::string folder = utf8(stageFolder()) + "\\data";
    ASSERT_THAT(host.logged("engine "),
                ElementsAre("assets=" + folder + "\\quorvel_assets icu=" + folder +
                            "\\icudtl.dat module=" + folder + "\\app.so entry= options=0,0,0,2 flag=0"));

    // Each plug-in gets the registrar made for its own name, in order.
    const std::vector<std::string> registrars = host.logged("registrar ");
    const std::vector<std::string> registered = host.logged("register ");
    // The count is asserted first because the lines are indexed below. The comparison after it
    // shows that each plug-in was given the registrar just made, in the same sequence.
    ASSERT_EQ(registrars.size(), 3u);
    ASSERT_EQ(registered, registrars);
    EXPECT_EQ(registrars[0].rfind("file_selector ", 0), 0u);
    EXPECT_EQ(registrars[1].rfind("midi_devices ", 0), 0u);
    EXPECT_EQ(registrars[2].rfind("permissions ", 0), 0u);

    // The engine sees the window's messages first; what it leaves goes on to the host.
    EXPECT_EQ(SendMessageW(window, kEngineMessage, 0, 0), 42);
    // Sending, unlike posting, returns only once the host has handled the message, so the log is
    // read without waiting.
    SendMessageW(window, WM_FONTCHANGE, 0, 0);
    EXPECT_THAT(host.logged("fonts reloaded"), ElementsAre(""));
}

TEST(WindowsHost, HandsArgumentsOnAsUtf8WithoutTheProgramName) {
    std::wstring arguments = L"plain \"two words\" Gr\u00f6\u00dfe\u266a ";
    arguments += L'x';
    // The unit is added by code because a literal cannot portably hold half a pair. The argument
    // becomes "x" plus the stray unit, and the host gives up all of it: the last expected entry is
    // empty, not "x".
    arguments += static_cast<wchar_t>(0xD800); // an unpaired surrogate
    HostRun host({.arguments = arguments});
    ASSERT_TRUE(host.started());
    ASSERT_NE(host.window(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !host.logged("first frame").empty(); }));
    // The expected text is split before the "e" because a hexadecimal escape takes in every hex
    // digit that follows, and "e" is one.
    EXPECT_THAT(host.logged("argument "), ElementsAre("plain", "two words",
                                                      "Gr\xc3\xb6\xc3\x9f"
                                                      "e\xe2\x99\xaa",
                                                      ""));
}

std::wstring consoleText() {
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    // The whole screen buffer is read as one run without line breaks: 80 columns by 25 rows would
    // give 2000 characters. A text that wraps at the right edge is therefore still found in one
    // piece.
    std::wstring text(static_cast<size_t>(info.dwSize.X) * static_cast<size_t>(info.dwSize.Y), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    CloseHandle(screen);
    // Only the characters actually read are kept, so a failed read gives an empty text.
    text.resize(read);
    return text;
}

// A console of the test's own while it lives, whose screen the test can read back; the test's own output
// goes where it went before, once it has gone.
class OwnConsole {
public:
    OwnConsole()
        : m_input(GetStdHandle(STD_INPUT_HANDLE))
        , m_output(GetStdHandle(STD_OUTPUT_HANDLE))
        , m_error(GetStdHandle(STD_ERROR_HANDLE)) {
        // A process can have one console at a time, so the present one is let go before a new one
        // is made. The standard handles were saved by the initialisers above, since the new
        // console may replace them.
        FreeConsole();
        m_made = AllocConsole() != 0;
    }
    // A copy would free the console and restore the handles a second time.
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;
    ~OwnConsole() {
        // The console goes first and the saved handles are put back after it, so they are what
        // remains in force.
        FreeConsole();
        SetStdHandle(STD_INPUT_HANDLE, m_input);
        SetStdHandle(STD_OUTPUT_HANDLE, m_output);
        SetStdHandle(STD_ERROR_HANDLE, m_error);
    }
    bool made() const { return m_made; }

private:
    HANDLE m_input;
    HANDLE m_output;
    HANDLE m_error;
    bool m_made = false;
};

TEST(WindowsHost, OutputReachesTheConsoleOfTheProcessThatStartedIt) {
    const OwnConsole console;
    ASSERT_TRUE(console.made());
    {
        // The inner scope ends the host before the console is released, because the console is
        // declared outside it.
        HostRun host({});
        ASSERT_TRUE(host.started());
        ASSERT_NE(host.window(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !host.logged("first frame").empty(); }));
        // A single empty entry means the streams were brought into line exactly once.
        EXPECT_THAT(host.logged("streams resynchronised"), ElementsAre(""));
        EXPECT_TRUE(
            waitUntil([] { return consoleText().find(L"stand-in engine output") != std::wstring::npos; }));
    }
}

TEST(WindowsHost, RedirectedOutputStaysInItsFileWhenAConsoleIsThere) {
    const OwnConsole console;
    ASSERT_TRUE(console.made());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"vensara-host-output.txt";
    {
        HostRun host({.output = file});
        ASSERT_TRUE(host.started());
        ASSERT_NE(host.window(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !host.logged("streams resynchronised").empty(); }));
        EXPECT_TRUE(waitUntil([&] {
            std::ifstream written(utf8(file), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
            return text.find("stand-in engine output") != std::string::npos;
        }));
        // Checked only after the text has reached the file; before that, its absence from the
        // console would prove nothing.
        EXPECT_EQ(consoleText().find(L"stand-in engine output"), std::wstring::npos);
    }
    // The host has ended with its scope. While it held the file open, the deletion would fail,
    // because the file was not opened for shared deletion.
    DeleteFileW(file.c_str());
}

TEST(WindowsHost, ScalesOriginAndSizeByTheMonitorDpi) {
    const struct {
        int dpi;
        RECT expected;
    } cases[] = {
        {96, {10, 10, 1290, 730}},
        {120, {12, 12, 1612, 912}},
        {144, {15, 15, 1935, 1095}},
    };
    for (const auto& c : cases) {
        HostRun host({.dpi = c.dpi, .holdFirstFrame = true});
        ASSERT_TRUE(host.started());
        HWND window = host.window();
        ASSERT_NE(window, nullptr) << c.dpi;
        RECT frame{};
        GetWindowRect(window, &frame);
        EXPECT_EQ(frame.left, c.expected.left) << c.dpi;
        EXPECT_EQ(frame.top, c.expected.top) << c.dpi;
        EXPECT_EQ(frame.right, c.expected.right) << c.dpi;
        EXPECT_EQ(frame.bottom, c.expected.bottom) << c.dpi;
    }
}

TEST(WindowsHost, ClosingTheWindowShutsTheEngineDownAndExitsWithZero) {
    HostRun host({});
    ASSERT_TRUE(host.started());
    HWND window = host.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(window) != 0; }));
    // Posting returns at once, so the test can go on to wait for the exit with a time limit
    // instead of being tied to the host's handling.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(host.exitCode(), std::optional<DWORD>(0));
    const std::vector<std::string> log = host.log();
    ASSERT_FALSE(log.empty());
    // The controller is destroyed while the window closes, and the process is ended right after
    // the message loop, so this must be the last line in the log.
    EXPECT_EQ(log.back(), "controller destroyed");
}

TEST(WindowsHost, ExitsWithOneWhenNoDataFolderLiesBesideTheExecutable) {
    // A copy of the program in a folder of its own, started with a working folder that does hold "data":
    // the module must come from beside the executable only.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vensara-host-without-data";
    // The result is ignored because the folder may be left from an earlier run; the copies below
    // are told to overwrite for the same reason.
    CreateDirectoryW(folder.c_str(), nullptr);
    // The libraries go along with the program, so that it can load and reach its own check for the
    // data folder.
    for (const wchar_t* file :
         {L"vensara.exe", L"host_windows_standin_embedding.dll", L"file_selector_plugin.dll",
          L"midi_devices_plugin.dll", L"permissions_plugin.dll"}) {
        ASSERT_TRUE(
            CopyFileW((stageFolder() + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE));
    }
    {
        HostRun host({.executable = folder + L"\\vensara.exe", .workingFolder = stageFolder()});
        ASSERT_TRUE(host.started());
        // Started from the desktop, the user has no console to read the reason on.
        HWND box = host.window(L"#32770");
        ASSERT_NE(box, nullptr) << "no message box";
        // Its texts, once it has made them.
        std::wstring text;
        // The outcome of the wait is not asserted here; if the text never comes, the expectations
        // below fail and print what was found.
        waitUntil([&] {
            // Each attempt gathers the texts afresh, otherwise those of earlier attempts would
            // pile up.
            text.clear();
            EnumChildWindows(
                box,
                [](HWND child, LPARAM shown) {
                    if (className(child) == L"Static") {
                        *reinterpret_cast<std::wstring*>(shown) += windowText(child);
                    }
                    // TRUE keeps the enumeration going through the remaining children.
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&text));
            return text.find(L"could not start") != std::wstring::npos;
        });
        EXPECT_THAT(utf8(text), HasSubstr("Vensara could not start."));
        EXPECT_THAT(utf8(text), HasSubstr("vensara-host-without-data\\data\\app.so is missing."));
        EXPECT_EQ(host.exitCode(200ms), std::nullopt) << "the program waits for the user";
        // This is the notification the OK button sends its dialog when clicked, so the message box
        // closes as it would for a user.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(host.exitCode(), std::optional<DWORD>(1));
        EXPECT_THAT(host.logged("engine failed"), ElementsAre(""));
        // No view was logged, so the start stopped at the engine and did not go on to make a view
        // without one.
        EXPECT_TRUE(host.logged("view ").empty());
    }
    for (const wchar_t* file :
         {L"vensara.exe", L"host_windows_standin_embedding.dll", L"file_selector_plugin.dll",
          L"midi_devices_plugin.dll", L"permissions_plugin.dll"}) {
        // The files can be deleted only now that the host has ended, since a running program's
        // files are locked. RemoveDirectoryW then needs the folder to be empty.
        DeleteFileW((folder + L"\\" + file).c_str());
    }
    RemoveDirectoryW(folder.c_str());
}

} // namespace
