#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text is UTF-8 throughout; these are the few rules that count or order UTF-16 code units, as names and ids
// were specified in them.
namespace vensara::text {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view s);

// The length in UTF-16 code units; a malformed byte counts as one unit.
std::size_t utf16Length(std::string_view s);

// The longest start of the text that is whole code points and at most `units` UTF-16 code units long.
std::string_view firstUtf16Units(std::string_view s, std::size_t units);

// Three-way comparison in UTF-16 code-unit order (differs from byte order only above U+FFFF).
int compareUtf16(std::string_view a, std::string_view b);

inline bool lessUtf16(std::string_view a, std::string_view b) {
    return compareUtf16(a, b) < 0;
}

// The text without leading and trailing Unicode white space.
std::string trimmed(std::string_view s);

} // namespace vensara::text
