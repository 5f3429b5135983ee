// WAV files whose samples need nothing but a change of sample format (stereo at 48000 Hz, 16-, 24- or
// 32-bit integers or 32-bit floats) are read without the decoder: in parallel pieces, each converted with
// the decoder's own routine and summarised while it is still in the cache. Reading from the system's cache
// is a copy that one processor cannot do as fast as the memory allows.
#pragma once

#include "platform_files.h"

#include <cstddef>
#include <cstdint>

namespace vensara::audio {

// The first bytes of a file, enough for the header of any WAV file that is read this way.
inline constexpr std::size_t kNativeHeaderBytes = 4096;

enum class StoredSamples { Int16, Int24, Int32, Float32 };

struct NativeSamples {
    StoredSamples stored = StoredSamples::Float32;
    std::uint64_t offset = 0; // of the first sample byte in the file
    std::uint64_t frames = 0; // whole frames present, however many the header claims
};

// Where and how the samples lie in a file of `fileSize` bytes that begins with `header`; false for every
// other file, which the decoder then takes: other formats, a header longer than `header`, a data chunk of
// unknown length.
bool findNativeSamples(const unsigned char* header, std::size_t headerSize, std::uint64_t fileSize,
                       NativeSamples& found);

// Reads the samples as 32-bit floats into `samples` (room for 2 × frames) and the (low, high) of each whole
// block of kPeakBlockFrames into `blockRanges`; false when the file ends early, a read fails or memory
// runs out.
bool readNativeSamples(const ReadableFile& file, const NativeSamples& found, float* samples,
                       float* blockRanges);

} // namespace vensara::audio
