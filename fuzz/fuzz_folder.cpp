/*
 * Gives the whole process one temporary folder and the file helpers that its fuzz targets share.
 * The first call of processFolder makes the folder and points the XDG variables into it, so it has
 * to come before code that looks those variables up. A failed setup or write goes through fail,
 * which aborts, and as an abort runs no static destructors, the folder then stays on disk.
 */
#include "fuzz_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace vensara::fuzz {
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "vensara-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            fail("cannot make a temporary folder");
        }
        path = pattern;
        fs::create_directories(path / "data");
        fs::create_directories(path / "config");
        setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
    }
    ~Folder() {
        std::error_code ignored; // a folder left in /tmp is no fault of the reader under test
        fs::remove_all(path, ignored);
    }
};

} // namespace

const fs::path& processFolder() {
    static const Folder folder;
    return folder.path;
}

std::vector<std::string> fileNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; callers compare two lists and search them by halves, so both
    // need this order.
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const fs::path& file, const unsigned char* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a late write error shows in the test below.
    out.close();
    if (!out) {
        fail("cannot write " + file.string());
    }
}

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace vensara::fuzz
