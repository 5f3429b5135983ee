#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vensara {

// Rounds half away from zero; none when the value is not finite or does not fit in 64 bits.
inline std::optional<std::int64_t> roundHalfAwayFromZero(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::round(value);
    // 2^63 is exact as a double; it and everything beyond it cannot be represented.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

// Rounds half away from zero and saturates at the 64-bit range (not-a-number gives 0).
inline std::int64_t roundSaturated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (const auto rounded = roundHalfAwayFromZero(value)) {
        return *rounded;
    }
    return value < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

} // namespace vensara
