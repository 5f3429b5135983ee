/*
 * Writes and reads small PCM WAV files by building or parsing the whole file in memory. Both
 * directions go through put and get, which handle the format's little-endian integers byte by
 * byte, so the host's byte order does not matter. The writer emits one fixed 16-bit layout, while
 * the reader walks the chunks and needs the format chunk before the data chunk.
 */
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace vensara::test_support {
namespace {

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // The cast to unsigned char comes first: where char is signed, a byte such as 0xFF would
        // otherwise widen to 0xFFFFFFFF and overwrite the higher bytes.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]))
                 << (8 * i);
    }
    return value;
}

} // namespace

void writeWav(const std::filesystem::path& file, const std::vector<float>& samples, int channels,
              int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(channels), 2);
    put(out, static_cast<std::uint32_t>(sampleRate), 4);
    put(out, static_cast<std::uint32_t>(sampleRate * channels * 2), 4);
    put(out, static_cast<std::uint32_t>(channels * 2), 2);
    put(out, 16, 2);
    out += "data";
    put(out, dataBytes, 4);
    for (float sample : samples) {
        // Clamping keeps the result within -32767 to 32767, so the narrowing to 16 bits cannot
        // wrap; 0.5 becomes 16383.5 and is rounded to 16384.
        const auto scaled =
            static_cast<std::int32_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        put(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(scaled)) & 0xFFFF, 2);
    }
    std::ofstream(file, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::vector<float> readWav(const std::filesystem::path& file, int& channels) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return {};
    }
    int bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = get(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            const std::uint32_t format = get(bytes, body, 2);
            const bool pcm = format == 1 || (format == 0xFFFE && size >= 26 && get(bytes, body + 24, 2) == 1);
            channels = static_cast<int>(get(bytes, body + 2, 2));
            // Zero bits for a format other than PCM makes the data chunk below be skipped, so the
            // result is empty.
            bits = pcm ? static_cast<int>(get(bytes, body + 14, 2)) : 0;
        } else if (id == "data" && (bits == 16 || bits == 32)) {
            const std::size_t width = static_cast<std::size_t>(bits / 8);
            // A data size larger than the file is cut to the bytes present, and an incomplete last
            // sample is dropped.
            const std::size_t count = std::min(size, bytes.size() - body) / width;
            std::vector<float> samples(count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t raw = get(bytes, body + i * width, bits / 8);
                samples[i] = bits == 16 ? static_cast<float>(static_cast<std::int16_t>(raw)) / 32768.0f
                                        : static_cast<float>(static_cast<std::int32_t>(raw) / 2147483648.0);
            }
            return samples;
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a size of 5
        // moves on by 6.
        at = body + size + (size & 1);
    }
    return {};
}

} // namespace vensara::test_support
