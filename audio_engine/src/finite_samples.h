// Samples read from files are kept finite: one NaN or infinity would poison the whole mix of its output and
// make the level meter and the peaks infinite. Such a sample becomes silence as the file is read, before a
// resampler's filter or a channel mix could spread it over its neighbours.
#pragma once

#include <cmath>
#include <cstddef>

namespace vensara::audio {

// Replaces every sample that is NaN or infinite by 0.
inline void replaceNonFinite(float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
    }
}

} // namespace vensara::audio
