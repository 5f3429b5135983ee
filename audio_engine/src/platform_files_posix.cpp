#include "platform_files.h"

#include <cstdio>

namespace vensara::audio {

ma_result openDecoderOnFile(const char* utf8Path, const ma_decoder_config& config, ma_decoder& decoder) {
    return ma_decoder_init_file(utf8Path, &config, &decoder);
}

std::FILE* createFileForWriting(const char* utf8Path) {
    return std::fopen(utf8Path, "wb");
}

void removeFile(const char* utf8Path) {
    std::remove(utf8Path);
}

} // namespace vensara::audio
