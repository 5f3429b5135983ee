#include "jack_leftovers.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace vensara::audio::testing {

namespace {

bool jackServerRuns() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && (name == "jackd" || name == "jackdmp")) {
            return true;
        }
    }
    return false;
}

} // namespace

void removeJackLeftovers() {
    // Once per process, before its first JACK client: libjack keeps the registry it first attached to, and
    // a registry made anew beneath it would hide the next server from this process.
    static bool looked = false;
    if (looked) {
        return;
    }
    looked = true;
    if (jackServerRuns()) {
        return;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        struct stat info = {};
        if (entry.path().filename().string().rfind("jack", 0) == 0 &&
            lstat(entry.path().c_str(), &info) == 0 && info.st_uid == getuid()) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

} // namespace vensara::audio::testing
