#include "platform_files.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace vensara::audio {

namespace {

// The UTF-16 form of a UTF-8 path; empty when the text is empty or not valid UTF-8.
std::wstring widePath(const char* utf8Path) {
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, wide.data(), length) != length) {
        return {};
    }
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

} // namespace

ma_result openDecoderOnFile(const char* utf8Path, const ma_decoder_config& config, ma_decoder& decoder) {
    std::wstring path = widePath(utf8Path);
    if (path.empty()) {
        return MA_ERROR;
    }
    return ma_decoder_init_file_w(path.c_str(), &config, &decoder);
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

} // namespace vensara::audio
