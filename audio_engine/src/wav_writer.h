// Writes a take as a WAV file through miniaudio's encoder, checking every write, so that a full disk or a
// failing device is reported instead of leaving a short file that claims to be whole.
#pragma once

#include <miniaudio.h>

namespace vensara::audio {

// Writes `count` mono 32-bit float samples at 48000 Hz to `utf8Path`. MA_SUCCESS when the whole file is
// written and closed; otherwise the failure, and no file is left behind.
ma_result writeTake(const char* utf8Path, const float* samples, ma_uint64 count);

} // namespace vensara::audio
