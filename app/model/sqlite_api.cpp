/*
 * Loads the SQLite library at run time and looks up each listed function in it. load returns only
 * when all were found, and turns platform errors into StateError. The object owns the library, so
 * the pointers hold as long as it lives.
 */
#include "sqlite_api.h"

#include "platform_error.h"
#include "utf8_path.h"

namespace vensara {

SqliteApi::SqliteApi(platform::DynamicLibrary library)
    : m_library(std::move(library)) {}

std::shared_ptr<const SqliteApi> SqliteApi::load() {
    try {
        return load(platform::sqliteLibraryFile());
    } catch (const platform::PlatformError& error) {
        throw StateError(error.what());
    }
}

std::shared_ptr<const SqliteApi> SqliteApi::load(const std::filesystem::path& file) {
    std::shared_ptr<SqliteApi> api;
    try {
        // The constructor is private, so make_shared could not reach it.
        api.reset(new SqliteApi(platform::DynamicLibrary::load(file)));
    } catch (const platform::PlatformError& error) {
        throw StateError(std::string("Could not load the SQLite library. ") + error.what());
    }
    const auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(api->m_library.symbol(name));
        if (!function) {
            throw StateError("The SQLite library " + platform::utf8FromPath(file) + " has no function " +
                             name + ".");
        }
    };
// The member step, for example, is looked up as "sqlite3_step".
#define VENSARA_SQLITE_RESOLVE(name) resolve(api->name, "sqlite3_" #name);
    VENSARA_SQLITE_FUNCTIONS(VENSARA_SQLITE_RESOLVE)
#undef VENSARA_SQLITE_RESOLVE
    return api;
}

} // namespace vensara
