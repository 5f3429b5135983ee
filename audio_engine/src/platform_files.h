// The file system as the engine reaches it: paths arrive as UTF-8 on every system. On Windows they are
// opened as UTF-16, since the C library there reads narrow paths in the ANSI code page.
#pragma once

#include <miniaudio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vensara::audio {

// Opens a decoder on the file at `utf8Path`; MA_ERROR (-1) when the path is not valid UTF-8.
ma_result openDecoderOnFile(const char* utf8Path, const ma_decoder_config& config, ma_decoder& decoder);

// Creates the file at `utf8Path` for binary writing, emptying it when it exists; null on failure.
std::FILE* createFileForWriting(const char* utf8Path);

void removeFile(const char* utf8Path);

// A file open for reading at given offsets, from several threads at once.
class ReadableFile {
public:
    explicit ReadableFile(const char* utf8Path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // False when the file could not be opened or is not a regular file.
    bool isOpen() const;
    std::uint64_t size() const { return m_size; }
    // Reads up to `bytes` from `offset`; fewer only at the end of the file or on a read error.
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t bytes) const;

private:
    std::intptr_t m_handle;
    std::uint64_t m_size = 0;
};

} // namespace vensara::audio
