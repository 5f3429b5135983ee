/*
 * Reaches files on Windows by turning each UTF-8 path into UTF-16 first; a path that cannot be
 * converted counts as a failed open, and removing it does nothing. ReadableFile takes its size
 * once, when it opens, and each read carries its own offset, so threads can share one handle.
 */
#include "platform_files.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace vensara::audio {

namespace {

// The UTF-16 form of a UTF-8 path; empty when the text is empty or not valid UTF-8.
std::wstring widePath(const char* utf8Path) {
    // The length counts the terminator: "a.wav" gives 6, empty text gives 1 and invalid UTF-8
    // gives 0, hence the test for 1 or less.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, wide.data(), length) != length) {
        return {};
    }
    // Drops the terminator that the conversion wrote, as the string keeps one of its own.
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

} // namespace

ma_result openDecoderOnFile(const char* utf8Path, const ma_decoder_config& config, ma_decoder& decoder) {
    std::wstring path = widePath(utf8Path);
    if (path.empty()) {
        return MA_ERROR;
    }
    // Not ma_decoder_init_file_w, which frees the decoder twice when its conversion cannot be set up (see
    // the POSIX file).
    return ma_decoder_init_vfs_w(nullptr, path.c_str(), &config, &decoder);
}

std::FILE* createFileForWriting(const char* utf8Path) {
    std::wstring path = widePath(utf8Path);
    return path.empty() ? nullptr : _wfopen(path.c_str(), L"wb");
}

void removeFile(const char* utf8Path) {
    std::wstring path = widePath(utf8Path);
    if (!path.empty()) {
        _wremove(path.c_str());
    }
}

ReadableFile::ReadableFile(const char* utf8Path)
    : m_handle(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) {
    std::wstring path = widePath(utf8Path);
    if (path.empty()) {
        // The handle is still the invalid value, so isOpen answers false and the destructor closes
        // nothing.
        return;
    }
    // The sharing flags let other programs read, write, rename or delete the file while it is open
    // here.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size = {};
    // Pipes and consoles are refused, since reading at offsets needs a file on disk with a known
    // size.
    if (file != INVALID_HANDLE_VALUE &&
        (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0)) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    m_size = file != INVALID_HANDLE_VALUE ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

ReadableFile::~ReadableFile() {
    if (isOpen()) {
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    }
}

bool ReadableFile::isOpen() const {
    return reinterpret_cast<HANDLE>(m_handle) != INVALID_HANDLE_VALUE;
}

std::size_t ReadableFile::readAt(std::uint64_t offset, void* into, std::size_t bytes) const {
    std::size_t done = 0;
    while (done < bytes) {
        OVERLAPPED at = {};
        // The offset travels in two halves: 5 GiB is 0x140000000, so the low half is 0x40000000
        // and the high half 1.
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls.
        constexpr std::size_t kLargestRead = std::size_t{1} << 30;
        DWORD piece = static_cast<DWORD>(bytes - done < kLargestRead ? bytes - done : kLargestRead);
        DWORD read = 0;
        // The end of the file and a read error both end the loop, and the caller sees them as a
        // count below `bytes`.
        if (!ReadFile(reinterpret_cast<HANDLE>(m_handle), static_cast<char*>(into) + done, piece, &read,
                      &at) ||
            read == 0) {
            break;
        }
        done += read;
    }
    return done;
}

} // namespace vensara::audio
