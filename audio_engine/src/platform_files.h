// The file system as the engine reaches it: paths arrive as UTF-8 on every system. On Windows they are
// opened as UTF-16, since the C library there reads narrow paths in the ANSI code page.
#pragma once

#include <miniaudio.h>

#include <cstdio>

namespace vensara::audio {

// Opens a decoder on the file at `utf8Path`; MA_ERROR (-1) when the path is not valid UTF-8.
ma_result openDecoderOnFile(const char* utf8Path, const ma_decoder_config& config, ma_decoder& decoder);

// Creates the file at `utf8Path` for binary writing, emptying it when it exists; null on failure.
std::FILE* createFileForWriting(const char* utf8Path);

void removeFile(const char* utf8Path);

} // namespace vensara::audio
