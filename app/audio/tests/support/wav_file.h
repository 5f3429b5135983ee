#pragma once

#include <filesystem>
#include <vector>

namespace vensara::test_support {

// Writes interleaved samples (-1 to 1) as a 16-bit PCM WAV file.
void writeWav(const std::filesystem::path& file, const std::vector<float>& samples, int channels,
              int sampleRate = 48000);

// The interleaved samples of a 16- or 32-bit integer PCM WAV file (plain or extensible format), -1 to 1;
// empty when the file is not one.
std::vector<float> readWav(const std::filesystem::path& file, int& channels);

} // namespace vensara::test_support
