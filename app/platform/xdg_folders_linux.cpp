#include "xdg_folders.h"

#include "platform_error.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vensara::platform {
namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    // Services and some launchers start programs without HOME; the password database still knows it.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir == '/') {
        return found->pw_dir;
    }
    throw PlatformError("Could not find the home folder: HOME is not set.");
}

} // namespace

std::filesystem::path xdgFolder(const char* variable, std::string_view fallbackBelowHome) {
    // The base-directory rules say that relative values are to be ignored.
    if (const char* value = std::getenv(variable); value && *value == '/') {
        return value;
    }
    return homeFolder() / fallbackBelowHome;
}

} // namespace vensara::platform
