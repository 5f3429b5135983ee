/*
 * Gives the Windows host its dealings with the system around the window: console output,
 * arguments, the failure message, the title bar and the program's folder. Texts cross between
 * UTF-16 and UTF-8 here, and a failed conversion gives an empty text. The console functions keep a
 * stream that already has a destination and bring the C++ and engine streams into line afterwards.
 */
#include "host_support.h"

#include "vensara_embedding.h"

#include <cstdio>
#include <cwchar>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <shellapi.h>

namespace vensara::host {
namespace {

constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr size_t kMaxArgumentUnits = 32767;

// Whether the C runtime's stream writes to a file, a pipe or a console the process was given.
bool StreamHasHandle(FILE* stream) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::wstring FromUtf8(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    // The size counts the terminator, because the length was given as -1: "abc" gives 4 and is cut
    // back to 3 below. 0 means failure and 1 an empty text.
    if (size <= 1) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

} // namespace

void ReopenStandardStreamsOnConsole() {
    FILE* unused = nullptr;
    if (!StreamHasHandle(stdout) && freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (!StreamHasHandle(stderr) && freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    ve_resync_output_streams();
}

void ShowStartFailure(const char* reason) {
    std::wstring text = L"Vensara could not start.";
    if (reason != nullptr && *reason != '\0') {
        text += L"\n\n" + FromUtf8(reason);
    }
    MessageBoxW(nullptr, text.c_str(), L"Vensara", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void AttachDebugConsole() {
    if (!AllocConsole()) {
        return;
    }
    ReopenStandardStreamsOnConsole();
}

std::vector<std::string> ArgumentsAsUtf8() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) {
        return arguments;
    }
    // An argument that cannot be converted stays in the list as an empty text, so the ones after
    // it keep their positions.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(ToUtf8(argv[i]));
    }
    LocalFree(argv);
    return arguments;
}

std::string ToUtf8(const wchar_t* text) {
    if (!text) {
        return {};
    }
    const int length = static_cast<int>(wcsnlen(text, kMaxArgumentUnits));
    // With an explicit length no terminator is counted, so the size is exactly that of the result.
    // An empty text gives 0 here and leaves by the same path as an invalid one.
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::string utf8(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), size, nullptr,
                            nullptr) == 0) {
        return {};
    }
    return utf8;
}

void ApplyTitleBarTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS) {
        return;
    }
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

std::wstring ExecutableFolder() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0) {
            return {};
        }
        // A result as long as the buffer means the path was cut off. The buffer then doubles, from
        // 260 to 520 units and so on, until the path fits with its terminator.
        if (length < file.size()) {
            file.resize(length);
            break;
        }
        file.resize(file.size() * 2);
    }
    const size_t separator = file.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : file.substr(0, separator);
}

} // namespace vensara::host
