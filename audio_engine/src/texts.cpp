/*
 * Checks and converts texts on their way into and out of fixed-size buffers. Names are stored
 * whole or refused, while `copyCutUtf8` shortens what is too long. Device ids pass between raw
 * bytes and hexadecimal digits: the text is validated in full before any byte is decoded, and
 * normalising is a decode followed by an encode, which leaves one spelling per id.
 */
#include "texts.h"

#include <algorithm>
#include <cstring>

namespace vensara::audio {

namespace {

constexpr std::size_t kIdBytes = sizeof(ma_device_id);
static_assert(kIdBytes == 256, "device id texts hold 256 bytes");

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isWellFormedId(const char* text) {
    if (text == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < 2 * kIdBytes; ++i) {
        if (hexValue(text[i]) < 0) {
            return false; // also stops at an early NUL
        }
    }
    // Reached only after 512 digits, so the read never goes beyond the text's NUL.
    return text[2 * kIdBytes] == '\0';
}

} // namespace

bool storeName(const char* name, char* out, std::size_t capacity) {
    if (name == nullptr) {
        return false;
    }
    std::size_t length = strnlen(name, capacity);
    // No NUL within `capacity` bytes: with a capacity of 8, seven characters fit and eight are
    // refused, leaving `out` untouched.
    if (length >= capacity) {
        return false;
    }
    std::memcpy(out, name, length + 1);
    return true;
}

bool decodeDeviceId(const char* text, ma_device_id* id) {
    if (!isWellFormedId(text)) {
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(id);
    for (std::size_t i = 0; i < kIdBytes; ++i) {
        // The characters "3f" give 3 * 16 + 15 = 63.
        bytes[i] = static_cast<unsigned char>(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
    }
    return true;
}

void encodeDeviceId(const ma_device_id& id, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&id);
    for (std::size_t i = 0; i < kIdBytes; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    out[2 * kIdBytes] = '\0';
}

void normaliseDeviceId(const char* text, char* out) {
    ma_device_id id;
    if (decodeDeviceId(text, &id)) {
        encodeDeviceId(id, out);
    } else {
        out[0] = '\0';
    }
}

void copyCutUtf8(const char* text, char* out, std::size_t capacity) {
    // `capacity` must be at least 1, since `capacity - 1` would wrap around at zero.
    std::size_t length = std::min(strnlen(text, capacity), capacity - 1);
    // Drops a character left incomplete at the end, by this cut or by the back end's own.
    std::size_t lead = length;
    while (lead > 0 && length - lead < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    // `lead - 1` is now the last character's first byte. For 61 C3 A9 with a capacity of 3,
    // `length` is 2 and C3 needs two bytes but has one, so `length` becomes 1.
    if (lead > 0) {
        auto first = static_cast<unsigned char>(text[lead - 1]);
        std::size_t needed = first >= 0xF0 ? 4 : (first >= 0xE0 ? 3 : (first >= 0xC0 ? 2 : 1));
        if (length - (lead - 1) < needed) {
            length = lead - 1;
        }
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace vensara::audio
