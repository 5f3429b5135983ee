#include "dynamic_library.h"

#include "platform_error.h"
#include "windows_text.h"

#include <string>
#include <utility>
#include <windows.h>

namespace vensara::platform {
namespace {

std::string shown(const std::filesystem::path& file) {
    return utf8FromWide(file.native());
}

} // namespace

void DynamicLibrary::release(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

DynamicLibrary DynamicLibrary::load(const std::filesystem::path& file) {
    if (!file.is_absolute()) {
        throw PlatformError("Could not load " + shown(file) + ": only a full path is loaded.");
    }
    // The altered search path makes the library's own dependencies resolve from its folder first.
    HMODULE handle = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) {
        throw PlatformError("Could not load " + shown(file) + " (Windows error " +
                            std::to_string(GetLastError()) + ").");
    }
    return DynamicLibrary(handle, file);
}

void* DynamicLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

std::filesystem::path sqliteLibraryFile() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&sqliteLibraryFile), &self);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw PlatformError("Could not find the application module's folder (Windows error " +
                                std::to_string(GetLastError()) + ").");
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path() / L"sqlite3.dll";
}

} // namespace vensara::platform
