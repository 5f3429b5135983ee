#pragma once

#include <filesystem>

namespace vensara::platform {

// A shared library loaded at run time. Only full paths are accepted: a bare name would be searched for, on
// some systems in the working folder too, and a planted file there would run inside the application.
class DynamicLibrary {
public:
    // Throws PlatformError naming the file and the loader's reason.
    static DynamicLibrary load(const std::filesystem::path& file);

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // The address of the exported symbol, or null when the library has none of that name.
    void* symbol(const char* name) const;
    const std::filesystem::path& file() const { return m_file; }

private:
    DynamicLibrary(void* handle, std::filesystem::path file);
    // Hands the handle back to the system loader (one implementation per system).
    static void release(void* handle);

    void* m_handle = nullptr;
    std::filesystem::path m_file;
};

// The file of the loaded library or executable whose code holds `address` (a function of its own), so that a
// library finds what lies beside it. Throws PlatformError when the loader does not know the address.
std::filesystem::path moduleFileOf(const void* address);

// Where the SQLite library is: the system's libsqlite3.so.0, looked up in the dynamic loader's own search
// folders (relative entries left out), on Linux; sqlite3.dll beside the module that holds this code on
// Windows. Throws PlatformError when Linux has no such library.
std::filesystem::path sqliteLibraryFile();

} // namespace vensara::platform
