// A private folder for one fuzzing process, with the user's data and configuration folders pointed into it,
// so that no run writes outside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vensara::fuzz {

// The process's folder, made on the first call and removed when the process ends normally.
const std::filesystem::path& processFolder();

// The names of the files in `folder` (none when it does not exist), sorted.
std::vector<std::string> fileNames(const std::filesystem::path& folder);

// Writes the bytes to `file`, replacing it; a failure ends the run, as no input can be read without it.
void writeFile(const std::filesystem::path& file, const unsigned char* data, std::size_t size);

// Reports a broken property of a reader and stops the run, so that libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);

} // namespace vensara::fuzz
