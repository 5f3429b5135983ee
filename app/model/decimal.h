#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vensara {

// A decimal integer written with an optional sign and digits only, within 64 bits; none otherwise.
inline std::optional<std::int64_t> parseDecimal(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace vensara
