/*
 * Loads shared libraries through dlopen and finds library files with the dynamic loader's help. A
 * load wraps the handle in an object whose release calls dlclose, and symbols are looked up in
 * that handle. The SQLite search only returns a path; loading it is a separate step for the
 * caller.
 */
#include "dynamic_library.h"

#include "platform_error.h"

#include <cstddef>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vensara::platform {

void DynamicLibrary::release(void* handle) {
    dlclose(handle);
}

DynamicLibrary DynamicLibrary::load(const std::filesystem::path& file) {
    if (!file.is_absolute()) {
        throw PlatformError("Could not load " + file.string() + ": only a full path is loaded.");
    }
    // RTLD_NOW resolves the library's functions here, so a missing one fails the load with a
    // reason instead of ending the program at a later call. RTLD_LOCAL keeps its symbols from
    // serving libraries loaded afterwards.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw PlatformError("Could not load " + file.string() + ": " + (reason ? reason : "unknown reason") +
                            ".");
    }
    return DynamicLibrary(handle, file);
}

void* DynamicLibrary::symbol(const char* name) const {
    return dlsym(m_handle, name);
}

std::filesystem::path moduleFileOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        throw PlatformError("Could not find the library that holds the running code.");
    }
    return std::filesystem::absolute(info.dli_fname);
}

std::filesystem::path sqliteLibraryFile() {
    constexpr const char* kName = "libsqlite3.so.0";
    // The loader's own search list (library path, system folders) tells where a bare name would be found;
    // taking only its absolute folders keeps the working folder out of the search.
    std::unique_ptr<void, int (*)(void*)> self(dlopen(nullptr, RTLD_NOW), dlclose);
    Dl_serinfo size{};
    if (self && dlinfo(self.get(), RTLD_DI_SERINFOSIZE, &size) == 0) {
        // Units of max_align_t align the buffer for the structure, and the extra one covers the
        // rounding down: with 32-byte units, 1000 bytes give 31 + 1 units, or 1024 bytes.
        std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
        // The second request needs the size and count from the first one already in the buffer.
        info->dls_size = size.dls_size;
        info->dls_cnt = size.dls_cnt;
        if (dlinfo(self.get(), RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) {
                const std::filesystem::path folder = info->dls_serpath[i].dls_name;
                // The error code turns a folder that cannot be read into a plain miss, so the
                // search goes on to the next.
                std::error_code error;
                if (folder.is_absolute() && std::filesystem::is_regular_file(folder / kName, error)) {
                    return folder / kName;
                }
            }
        }
    }
    throw PlatformError(std::string("Could not find the SQLite library ") + kName +
                        " in the system's library folders.");
}

} // namespace vensara::platform
