#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vensara {

// The page's zoom steps and its zoom field, in whole percent.
inline constexpr int kMinZoomPercent = 100;
inline constexpr int kMaxZoomPercent = 3200;

int clampZoomPercent(std::int64_t percent);
// One step of the zoom buttons: half as much again, or two thirds, rounded half away from zero and clamped.
int zoomedIn(int percent);
int zoomedOut(int percent);
// The whole number that the zoom field holds once its "%" signs are removed and blanks trimmed; none for
// anything else.
std::optional<std::int64_t> zoomFieldPercent(std::string_view text);

} // namespace vensara
