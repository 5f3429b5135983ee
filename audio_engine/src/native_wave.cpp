#include "native_wave.h"

#include "engine_state.h"
#include "finite_samples.h"
#include "sample_range.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace vensara::audio {

namespace {

constexpr std::uint32_t kIntegerFormat = 1;
constexpr std::uint32_t kFloatFormat = 3;
constexpr std::uint32_t kExtensibleFormat = 0xFFFE;
constexpr std::uint32_t kFrontLeftRight = 0x3;
// A subformat's GUID after its first two bytes (which hold the format tag).
constexpr unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Parts read at once, each at least a few seconds long: reading from the system's cache is a copy that
// one processor cannot do as fast as the memory allows.
constexpr unsigned kMostParts = 3;
constexpr std::uint64_t kShortestPartFrames = 4 * kPieceFrames;

std::uint32_t sampleBytes(StoredSamples stored) {
    switch (stored) {
    case StoredSamples::Int16:
        return 2;
    case StoredSamples::Int24:
        return 3;
    case StoredSamples::Int32:
    case StoredSamples::Float32:
        return 4;
    }
    return 4;
}

std::uint32_t little(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The stored form of a "fmt " chunk of `size` bytes, when it is one read this way.
bool nativeFormat(const unsigned char* fmt, std::uint32_t size, StoredSamples& stored) {
    if (size < 16 || little(fmt + 2, 2) != 2 || little(fmt + 4, 4) != kSampleRate) {
        return false;
    }
    std::uint32_t tag = little(fmt, 2);
    std::uint32_t bits = little(fmt + 14, 2);
    if (tag == kExtensibleFormat) {
        if (size < 40 || little(fmt + 16, 2) < 22) {
            return false;
        }
        // Other speakers than the plain pair are remapped by the decoder; fewer valid bits than stored
        // ones are its business too.
        std::uint32_t mask = little(fmt + 20, 4);
        if ((mask != 0 && mask != kFrontLeftRight) || little(fmt + 18, 2) != bits ||
            std::memcmp(fmt + 26, kSubformatTail, sizeof kSubformatTail) != 0) {
            return false;
        }
        tag = little(fmt + 24, 2);
    }
    if (tag == kFloatFormat && bits == 32) {
        stored = StoredSamples::Float32;
    } else if (tag == kIntegerFormat && (bits == 16 || bits == 24 || bits == 32)) {
        stored = bits == 16 ? StoredSamples::Int16 : bits == 24 ? StoredSamples::Int24 : StoredSamples::Int32;
    } else {
        return false;
    }
    return little(fmt + 12, 2) == 2 * sampleBytes(stored);
}

// The stored samples of a piece as 32-bit floats; floats, read in place already, are only kept finite. Each
// conversion is a scaling by a power of two, exact however it is done, so the samples are those the decoder
// gives.
void convert(StoredSamples stored, const unsigned char* from, std::size_t count, float* to) {
    switch (stored) {
    case StoredSamples::Int16:
        ma_pcm_s16_to_f32(to, from, count, ma_dither_mode_none);
        break;
    case StoredSamples::Int24:
        ma_pcm_s24_to_f32(to, from, count, ma_dither_mode_none);
        break;
    case StoredSamples::Int32:
        ma_pcm_s32_to_f32(to, from, count, ma_dither_mode_none);
        break;
    case StoredSamples::Float32:
        replaceNonFinite(to, count);
        break;
    }
}

// Frames [from, to) of the clip; `from` is a whole number of blocks. Floats are read in place, other
// samples through a buffer of one piece.
bool readPart(const ReadableFile& file, const NativeSamples& found, std::uint64_t from, std::uint64_t to,
              float* samples, float* blockRanges) {
    std::uint64_t frameBytes = 2 * sampleBytes(found.stored);
    std::unique_ptr<unsigned char, decltype(&std::free)> stored(nullptr, std::free);
    if (found.stored != StoredSamples::Float32) {
        stored.reset(static_cast<unsigned char*>(std::malloc(kPieceFrames * frameBytes)));
        if (stored == nullptr) {
            return false;
        }
    }
    for (std::uint64_t at = from; at < to; at += kPieceFrames) {
        std::uint64_t count = std::min<std::uint64_t>(kPieceFrames, to - at);
        auto bytes = static_cast<std::size_t>(count * frameBytes);
        void* into =
            stored != nullptr ? static_cast<void*>(stored.get()) : static_cast<void*>(samples + at * 2);
        if (file.readAt(found.offset + at * frameBytes, into, bytes) != bytes) {
            return false;
        }
        convert(found.stored, stored.get(), static_cast<std::size_t>(count * 2), samples + at * 2);
        summariseBlocks(samples + at * 2, count / kPeakBlockFrames, kPeakBlockFrames * 2,
                        blockRanges + 2 * (at / kPeakBlockFrames));
    }
    return true;
}

} // namespace

bool findNativeSamples(const unsigned char* header, std::size_t headerSize, std::uint64_t fileSize,
                       NativeSamples& found) {
    if (headerSize < 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool formatSeen = false;
    std::size_t at = 12;
    while (headerSize - at >= 8) {
        const unsigned char* chunk = header + at;
        std::uint32_t chunkSize = little(chunk + 4, 4);
        std::size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (formatSeen || chunkSize > headerSize - body ||
                !nativeFormat(header + body, chunkSize, found.stored)) {
                return false;
            }
            formatSeen = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Sizes of 0 and 0xFFFFFFFF stand for "up to the end" in streamed files: the decoder's business.
            if (!formatSeen || chunkSize == 0 || chunkSize == 0xFFFFFFFF || body > fileSize) {
                return false;
            }
            found.offset = body;
            found.frames =
                std::min<std::uint64_t>(chunkSize, fileSize - body) / (2 * sampleBytes(found.stored));
            return true;
        }
        std::size_t padded = static_cast<std::size_t>(chunkSize) + (chunkSize & 1u);
        if (padded > headerSize - body) {
            return false;
        }
        at = body + padded;
    }
    return false;
}

bool readNativeSamples(const ReadableFile& file, const NativeSamples& found, float* samples,
                       float* blockRanges) {
    unsigned parts = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
    std::uint64_t partFrames = found.frames / parts / kPieceFrames * kPieceFrames;
    if (partFrames < kShortestPartFrames) {
        parts = 1;
    }
    std::array<std::thread, kMostParts - 1> helpers;
    std::array<bool, kMostParts - 1> helperRead{};
    for (unsigned part = 0; part + 1 < parts; ++part) {
        auto read = [&, part] {
            helperRead[part] =
                readPart(file, found, part * partFrames, (part + 1) * partFrames, samples, blockRanges);
        };
        try {
            helpers[part] = std::thread(read);
        } catch (const std::system_error&) {
            read(); // no thread to be had: this part is read here
        }
    }
    // This thread reads the last part, with the frames after the last whole piece.
    bool read = readPart(file, found, (parts - 1) * partFrames, found.frames, samples, blockRanges);
    for (unsigned part = 0; part + 1 < parts; ++part) {
        if (helpers[part].joinable()) {
            helpers[part].join();
        }
        read = read && helperRead[part];
    }
    return read;
}

} // namespace vensara::audio
