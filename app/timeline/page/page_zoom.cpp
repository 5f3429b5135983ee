/*
 * Steps the zoom by a factor of 1.5, bounded to the allowed range, and parses typed zoom text
 * without bounding it, which is left to the caller.
 */
#include "page_zoom.h"

#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vensara {

int clampZoomPercent(std::int64_t percent) {
    return static_cast<int>(std::clamp<std::int64_t>(percent, kMinZoomPercent, kMaxZoomPercent));
}

int zoomedIn(int percent) {
    return clampZoomPercent(std::lround(percent * 1.5));
}

int zoomedOut(int percent) {
    return clampZoomPercent(std::lround(percent / 1.5));
}

std::optional<std::int64_t> zoomFieldPercent(std::string_view text) {
    std::string digits(text);
    std::erase(digits, '%');
    digits = text::trimmed(digits);
    std::string_view number = digits;
    // from_chars takes a minus sign but not a plus sign.
    if (number.starts_with('+') && !number.starts_with("+-")) {
        // With "+-5" the plus stays and from_chars refuses the text; stripping it would let -5
        // through.
        number.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Comparing the end refuses "12x", whose leading 12 parses.
    if (number.empty() || error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace vensara
