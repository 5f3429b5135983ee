/*
 * Loads DLLs by full path and finds files relative to the running module. The handle from a load
 * goes into an owning object, whose symbol lookups and release use it again. The SQLite path is
 * built from the module that contains this very code, and whether the file exists shows only when
 * it is loaded.
 */
#include "dynamic_library.h"

#include "platform_error.h"
#include "windows_text.h"

#include <string>
#include <utility>
#include <windows.h>

namespace vensara::platform {
namespace {

// path::string() would convert to the ANSI code page, which cannot hold every name, so messages
// take the UTF-8 route.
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
    // The library's own dependencies resolve from its folder first, then from the program's and the system's
    // (the application module in "data" uses the libraries beside the executable); never from the working
    // folder or PATH.
    HMODULE handle = LoadLibraryExW(file.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!handle) {
        throw PlatformError("Could not load " + shown(file) + " (Windows error " +
                            std::to_string(GetLastError()) + ").");
    }
    return DynamicLibrary(handle, file);
}

void* DynamicLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

std::filesystem::path moduleFileOf(const void* address) {
    HMODULE module = nullptr;
    // The address stands in for a module name, and the reference count stays as it is, so no
    // FreeLibrary is owed for this handle.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        throw PlatformError("Could not find the library that holds the running code (Windows error " +
                            std::to_string(GetLastError()) + ").");
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw PlatformError("Could not find the application module's folder (Windows error " +
                                std::to_string(GetLastError()) + ").");
        }
        // A name that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length means a complete path. Otherwise the buffer doubles, from 260 to 520
        // characters and on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::filesystem::path sqliteLibraryFile() {
    return moduleFileOf(reinterpret_cast<const void*>(&sqliteLibraryFile)).parent_path() / L"sqlite3.dll";
}

} // namespace vensara::platform
