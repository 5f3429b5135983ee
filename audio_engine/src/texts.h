// Fixed-size texts of the engine's tables: names, device id texts and device names.
#pragma once

#include <miniaudio.h>

#include <cstddef>

namespace vensara::audio {

// Copies `name` into a table's name field. A null name, or one that does not fit with its NUL, is refused,
// so that a name is never stored cut and then looked up whole.
bool storeName(const char* name, char* out, std::size_t capacity);

// True when `text` is exactly 512 hexadecimal characters (either case); fills `id` with the decoded bytes,
// two characters per byte, high nibble first.
bool decodeDeviceId(const char* text, ma_device_id* id);

// The 512 lower-case hexadecimal characters of `id`, NUL-terminated in `out` (513 bytes).
void encodeDeviceId(const ma_device_id& id, char* out);

// The form in which device id texts are stored and compared: a valid id in lower case, or "" for anything
// that names the default device (null, empty, malformed). `out` holds 513 bytes.
void normaliseDeviceId(const char* text, char* out);

// Copies `text` into `out` (capacity bytes with the NUL), cutting a longer text after the last whole UTF-8
// character that fits; a character already left incomplete at the end of `text` is dropped as well.
void copyCutUtf8(const char* text, char* out, std::size_t capacity);

} // namespace vensara::audio
