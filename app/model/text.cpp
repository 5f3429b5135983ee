/*
 * Walks UTF-8 text one code point at a time to validate, measure, cut, compare and trim it. One
 * decoder does the work for every public function: it moves a position forward and reports
 * malformed input as a marker value, one byte at a time, so each loop makes progress on any bytes.
 * Lengths and ordering are worked out in UTF-16 units from the decoded code points, without
 * building a UTF-16 copy.
 */
#include "text.h"

#include <cstdint>

namespace vensara::text {
namespace {

// Lies above U+10FFFF, so no decoded code point equals it. It also passes a test for >= 0x10000,
// which is why callers rule it out before counting a surrogate pair.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at `pos` and advances past it; a malformed sequence yields kInvalid and one byte.
char32_t decodeAt(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The caller must make sure that pos is inside the text, as this byte is read unchecked.
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return kInvalid;
    }
    if (pos + length > s.size()) {
        ++pos;
        return kInvalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kInvalid;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach. ED A0 80 decodes to 0xD800, a surrogate.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kInvalid;
    }
    pos += length;
    return cp;
}

bool isUnicodeSpace(char32_t cp) {
    switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

// The code unit that orders a code point among UTF-16 units: its first (or only) unit.
std::uint32_t firstUnit(char32_t cp) {
    if (cp == kInvalid) {
        return 0xFFFD;
    }
    // For U+1F3B8, 0xF3B8 >> 10 is 0x3C, giving 0xD83C.
    return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
}

std::uint32_t secondUnit(char32_t cp) {
    // Valid only from U+10000 up; U+1F3B8 gives 0xDC00 + 0x3B8 = 0xDFB8.
    return 0xDC00 + ((cp - 0x10000) & 0x3FF);
}

} // namespace

bool isValidUtf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (decodeAt(s, pos) == kInvalid) {
            return false;
        }
    }
    return true;
}

std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const char32_t cp = decodeAt(s, pos);
        units += (cp != kInvalid && cp >= 0x10000) ? 2 : 1;
    }
    return units;
}

std::string_view firstUtf16Units(std::string_view s, std::size_t units) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Decoding moves a copy, so pos stays at the end of the last code point that fits. With
        // two letters and a pair cut at 3, used goes 1, 2, 4 and pos stays at 2.
        std::size_t next = pos;
        const char32_t cp = decodeAt(s, next);
        used += (cp != kInvalid && cp >= 0x10000) ? 2 : 1;
        if (used > units) {
            break;
        }
        pos = next;
    }
    return s.substr(0, pos);
}

int compareUtf16(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Two ASCII bytes are whole code points and compare directly, without decoding.
        if (static_cast<unsigned char>(a[i]) < 0x80 && static_cast<unsigned char>(b[j]) < 0x80) {
            if (a[i] != b[j]) {
                return a[i] < b[j] ? -1 : 1;
            }
            ++i;
            ++j;
            continue;
        }
        const char32_t x = decodeAt(a, i);
        const char32_t y = decodeAt(b, j);
        if (x == y) {
            continue;
        }
        const std::uint32_t ux = firstUnit(x);
        const std::uint32_t uy = firstUnit(y);
        if (ux != uy) {
            return ux < uy ? -1 : 1;
        }
        const bool pairX = x != kInvalid && x >= 0x10000;
        const bool pairY = y != kInvalid && y >= 0x10000;
        if (pairX && pairY) {
            // Same high surrogate: the low surrogates decide.
            return secondUnit(x) < secondUnit(y) ? -1 : 1;
        }
    }
    // One text is a prefix of the other here, and the longer one sorts later.
    if (i < a.size()) {
        return 1;
    }
    if (j < b.size()) {
        return -1;
    }
    return 0;
}

std::string trimmed(std::string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end) {
        std::size_t next = begin;
        if (!isUnicodeSpace(decodeAt(s, next))) {
            break;
        }
        begin = next;
    }
    // Walk back over trailing white space: find the start of each last code point.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) {
            --start;
        }
        std::size_t probe = start;
        const char32_t cp = decodeAt(s, probe);
        // The decoded code point must end exactly at end; otherwise the last bytes are malformed
        // and trimming stops there.
        if (probe != end || !isUnicodeSpace(cp)) {
            break;
        }
        end = start;
    }
    return std::string(s.substr(begin, end - begin));
}

} // namespace vensara::text
