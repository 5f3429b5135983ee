#include "platform_files.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vensara::audio {

ma_result openDecoderOnFile(const char* utf8Path, const ma_decoder_config& config, ma_decoder& decoder) {
    // Through miniaudio's file abstraction rather than ma_decoder_init_file: when a file's decoder opens but
    // its conversion cannot be set up (a WAV file of more channels than miniaudio takes), the latter frees
    // the decoder a second time and hands free() the address of a field of `decoder`.
    return ma_decoder_init_vfs(nullptr, utf8Path, &config, &decoder);
}

std::FILE* createFileForWriting(const char* utf8Path) {
    return std::fopen(utf8Path, "wb");
}

void removeFile(const char* utf8Path) {
    std::remove(utf8Path);
}

ReadableFile::ReadableFile(const char* utf8Path)
    : m_handle(open(utf8Path, O_RDONLY | O_CLOEXEC)) {
    struct stat info = {};
    if (m_handle >= 0 && (fstat(static_cast<int>(m_handle), &info) != 0 || !S_ISREG(info.st_mode))) {
        close(static_cast<int>(m_handle));
        m_handle = -1;
    }
    m_size = m_handle >= 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

ReadableFile::~ReadableFile() {
    if (m_handle >= 0) {
        close(static_cast<int>(m_handle));
    }
}

bool ReadableFile::isOpen() const {
    return m_handle >= 0;
}

std::size_t ReadableFile::readAt(std::uint64_t offset, void* into, std::size_t bytes) const {
    std::size_t done = 0;
    while (done < bytes) {
        ssize_t read = pread(static_cast<int>(m_handle), static_cast<char*>(into) + done, bytes - done,
                             static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        done += static_cast<std::size_t>(read);
    }
    return done;
}

} // namespace vensara::audio
