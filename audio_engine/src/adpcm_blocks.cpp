#include "adpcm_blocks.h"

#include "platform_files.h"
#include "wav_reader_layout.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vensara::audio {

namespace {

// The reader's tables: seven predictors, and the step's factor (in 256ths) for each 4-bit code.
constexpr unsigned kPredictors = 7;
constexpr std::array<std::int64_t, 16> kAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                                      768, 614, 512, 409, 307, 230, 230, 230};
constexpr std::size_t kBufferBytes = 16 * 1024;

// The file as the WAV reader walks it.
struct Cursor {
    const ReadableFile* file;
    std::uint64_t at = 0;
};

std::size_t readForward(void* user, void* into, std::size_t bytes) {
    auto* cursor = static_cast<Cursor*>(user);
    std::size_t read = cursor->file->readAt(cursor->at, into, bytes);
    cursor->at += read;
    return read;
}

int seekForward(void* user, int offset, int fromCursor) {
    auto* cursor = static_cast<Cursor*>(user);
    std::int64_t to = (fromCursor != 0 ? static_cast<std::int64_t>(cursor->at) : 0) + offset;
    // Beyond the end as a file's own seek allows: reads there find nothing.
    if (to < 0) {
        return 0;
    }
    cursor->at = static_cast<std::uint64_t>(to);
    return 1;
}

// The data's bytes one at a time, from a buffer.
class ByteStream {
public:
    ByteStream(const ReadableFile& file, std::uint64_t from)
        : m_file(file)
        , m_at(from) {}

    bool next(unsigned char& byte) {
        if (m_next == m_filled) {
            m_filled = m_file.readAt(m_at, m_buffer.data(), m_buffer.size());
            m_at += m_filled;
            m_next = 0;
            if (m_filled == 0) {
                return false;
            }
        }
        byte = m_buffer[m_next++];
        return true;
    }

private:
    const ReadableFile& m_file;
    std::uint64_t m_at;
    std::array<unsigned char, kBufferBytes> m_buffer{};
    std::size_t m_next = 0;
    std::size_t m_filled = 0;
};

// The step after a code, as the reader computes it in 32 bits; false where that overflows.
bool adaptStep(std::int32_t& step, unsigned code) {
    std::int64_t scaled = kAdaptation[code] * step;
    if (scaled > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    step = static_cast<std::int32_t>(scaled >> 8);
    if (step < 16) {
        step = 16;
    }
    return true;
}

std::int32_t signed16(const unsigned char* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// Walks the blocks as the reader does, frame for frame, up to the frames it would give.
bool blocksSafe(const ReadableFile& file, const VensaraWavLayout& wav) {
    const bool mono = wav.channels == 1;
    const std::uint32_t headerBytes = mono ? 7 : 14;
    ByteStream data(file, wav.dataStart);
    std::uint64_t frames = 0;
    std::uint32_t remaining = 0;
    std::array<std::int32_t, 2> step{};
    while (frames < wav.frames) {
        if (remaining == 0) {
            std::array<unsigned char, 14> header{};
            for (std::uint32_t i = 0; i < headerBytes; ++i) {
                if (!data.next(header[i])) {
                    return true;
                }
            }
            // Unsigned in the reader too, so a block shorter than its header runs to the file's end.
            remaining = wav.blockAlign - headerBytes;
            if (header[0] >= kPredictors || (!mono && header[1] >= kPredictors)) {
                return false;
            }
            step[0] = signed16(header.data() + (mono ? 1 : 2));
            if (!mono) {
                step[1] = signed16(header.data() + 4);
            }
            frames += 2;
            continue;
        }
        unsigned char codes = 0;
        if (!data.next(codes)) {
            return true;
        }
        --remaining;
        if (!adaptStep(step[0], codes >> 4) || !adaptStep(step[mono ? 0 : 1], codes & 0x0F)) {
            return false;
        }
        frames += mono ? 2 : 1;
    }
    return true;
}

} // namespace

bool adpcmBlocksDecodeSafely(const char* utf8Path) {
    ReadableFile file(utf8Path);
    if (!file.isOpen()) {
        return true;
    }
    Cursor cursor{&file};
    VensaraWavLayout layout{};
    return vensaraWavReaderLayout(readForward, seekForward, &cursor, &layout) == 0 || layout.msAdpcm == 0 ||
           blocksSafe(file, layout);
}

} // namespace vensara::audio
