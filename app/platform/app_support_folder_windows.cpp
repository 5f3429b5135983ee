/*
 * Finds the per-user data folders on Windows. applicationSupportFolder asks the shell for the
 * roaming folder and appends two names from the running executable's version resource, with
 * built-in names where an entry is missing. Those names form the path, so changing them in the
 * resource leads to a different folder.
 */
#include "app_support_folder.h"

#include "platform_error.h"
#include "product_identity.h"
#include "windows_text.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace vensara::platform {
namespace {

std::wstring runningExecutable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means that the path was cut off, so the buffer
        // doubles, from 260 to 520 and on, until the result is shorter. Zero is a failure and
        // gives an empty path.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// A text of the executable's version resource (string table 040904e4), or `fallback` when it has none.
std::wstring versionText(const std::vector<unsigned char>& resource, const wchar_t* name,
                         std::string_view fallback) {
    if (!resource.empty()) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        void* value = nullptr;
        UINT length = 0;
        // The length counts the terminating null: a four-letter name reports 5 and is copied as 4.
        // A length of 1 is an empty text and gives way to the fallback, so no path level is left
        // blank.
        if (VerQueryValueW(resource.data(), query.c_str(), &value, &length) && value && length > 1) {
            return std::wstring(static_cast<const wchar_t*>(value), length - 1);
        }
    }
    return wideFromUtf8(fallback);
}

std::vector<unsigned char> versionResource() {
    const std::wstring executable = runningExecutable();
    if (executable.empty()) {
        return {};
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(executable.c_str(), &ignored);
    std::vector<unsigned char> resource(size);
    if (size == 0 || !GetFileVersionInfoW(executable.c_str(), 0, size, resource.data())) {
        return {};
    }
    return resource;
}

} // namespace

std::filesystem::path applicationSupportFolder() {
    PWSTR roaming = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming);
    // Takes ownership before the check, so that the shell's buffer is also released when the
    // exception is thrown.
    const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(roaming, CoTaskMemFree);
    if (FAILED(result) || !roaming) {
        throw PlatformError("Could not find the roaming application data folder (error " +
                            std::to_string(static_cast<unsigned long>(result)) + ").");
    }
    const std::vector<unsigned char> resource = versionResource();
    return std::filesystem::path(roaming) / versionText(resource, L"CompanyName", kCompanyName) /
           versionText(resource, L"ProductName", kProductName);
}

std::optional<std::filesystem::path> roamingDataFolder() {
    // The variable itself, read as UTF-16: earlier installations were found through it, not the known folder.
    const wchar_t* value = _wgetenv(L"APPDATA");
    if (!value || !*value) {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

} // namespace vensara::platform
