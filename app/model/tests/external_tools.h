#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Other programs that make and check the files of the tests: Info-ZIP's zip, unzip and zipinfo, and Python,
// which the Windows build has not; and the files that they read and write.
namespace vensara::test {

#ifndef _WIN32
struct ToolRun {
    int status = -1;    // the exit status, -1 when the program did not end normally
    std::string output; // standard output and standard error together
};

// Runs the shell command line and gives how it ended and what it printed.
ToolRun runTool(const std::string& command);

// Runs the Python program with the arguments (each quoted for the shell); a failure fails the test.
std::string runPython(const std::string& program, const std::vector<std::string>& arguments = {});

std::string quoted(const std::string& text);
#endif

void writeBytes(const std::filesystem::path& file, const std::string& bytes);
std::string readBytes(const std::filesystem::path& file);

// Every file below the folder, by its path relative to it, with its bytes.
std::vector<std::pair<std::string, std::string>> filesBelow(const std::filesystem::path& folder);

} // namespace vensara::test
