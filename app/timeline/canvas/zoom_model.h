// The canvas's zoom: a factor from 1 to 32, changed about an anchor so that the content point under it stays
// put, with the scroll offset that keeps it there applied once the new width is laid out.
#pragma once

#include <optional>

namespace vensara {

inline constexpr double kMinZoom = 1;
inline constexpr double kMaxZoom = 32;

// The factor of one wheel turn: scrolling down (dy > 0) zooms out unless the wheel is inverted.
double wheelZoomFactor(double dy, bool invertZoomWheel);

class ZoomModel {
public:
    // What a zoom change asks of the canvas: lay out at the new factor, report the percent, and apply the
    // scroll after the next frame when `generation` is still current then.
    struct Change {
        double zoom = 1;
        int percent = 100;
        int generation = 0;
    };

    double zoom() const { return m_zoom; }
    int generation() const { return m_generation; }
    std::optional<double> pendingScroll() const { return m_pendingScroll; }

    // Multiplies the zoom by `factor` about `viewportX` (the centre when none), from the current scroll
    // offset (none when the view is not attached) unless an earlier zoom's offset is still waiting. None when
    // the clamped factor does not change.
    std::optional<Change> changeZoom(double factor, std::optional<double> viewportX,
                                     std::optional<double> currentScroll, double viewportWidth,
                                     double baseWidth);
    // The page's zoom: clamped to 100 … 3200 %, about the centre; differences below 0.0001 do nothing.
    std::optional<Change> setZoomPercent(int percent, std::optional<double> currentScroll,
                                         double viewportWidth, double baseWidth);
    // After the frame of a change: the offset to jump to (clamped to 0 … maxExtent) when no later zoom has
    // superseded it; the waiting offset is then used up.
    std::optional<double> takePendingScroll(int generation, double maxExtent);

private:
    double m_zoom = 1;
    int m_generation = 0;
    std::optional<double> m_pendingScroll;
};

} // namespace vensara
