/*
 * Runs shell commands and Python programs for the tests, and reads and writes whole files as
 * bytes. runPython() builds its command line with quoted() and hands it to runTool(), which
 * collects the output before it asks for the exit status. filesBelow() uses readBytes() to capture
 * a folder as a list that tests can compare.
 */
#include "external_tools.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace vensara::test {

namespace fs = std::filesystem;

#ifndef _WIN32
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        // A quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
        // 'it'\''s'.
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

ToolRun runTool(const std::string& command) {
    ToolRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 4096> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        run.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string runPython(const std::string& program, const std::vector<std::string>& arguments) {
    std::string command = "python3 -c " + quoted(program);
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    const ToolRun run = runTool(command);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}
#endif

void writeBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so it has been flushed on return.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::pair<std::string, std::string>> filesBelow(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file()) {
            files.emplace_back(it->path().lexically_relative(folder).string(), readBytes(it->path()));
        }
    }
    // Directory order is unspecified; sorting makes two lists comparable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace vensara::test
