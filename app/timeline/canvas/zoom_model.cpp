/*
 * Keeps the zoom and the scroll offset that holds the anchor point still. A change sets the zoom
 * at once but parks the scroll as pending, to be collected with the change's generation number by
 * takePendingScroll once the new width is laid out.
 */
#include "zoom_model.h"

#include <algorithm>
#include <cmath>

namespace vensara {

double wheelZoomFactor(double dy, bool invertZoomWheel) {
    const double sign = invertZoomWheel ? 1 : -1;
    // The exponential makes opposite turns cancel out: dy of 120 gives about 0.79, −120 about
    // 1.27, and their product is 1.
    return std::exp(sign * dy * 0.002);
}

std::optional<ZoomModel::Change> ZoomModel::changeZoom(double factor, std::optional<double> viewportX,
                                                       std::optional<double> currentScroll,
                                                       double viewportWidth, double baseWidth) {
    if (!std::isfinite(factor) || !(factor > 0)) {
        return std::nullopt;
    }
    // A scroll still pending wins over the current one, which does not yet reflect the previous
    // zoom change.
    const double scroll = m_pendingScroll.value_or(currentScroll.value_or(0));
    const double anchor = viewportX.value_or(viewportWidth / 2);
    const double oldWidth = baseWidth * m_zoom;
    const double zoom = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    if (zoom == m_zoom) {
        return std::nullopt;
    }
    ++m_generation;
    m_zoom = zoom;
    const double width = baseWidth * zoom;
    // For example, width 1000 doubled in a 1000 px view, scroll 0 and anchor 500: 500 / 1000 ×
    // 2000 − 500 = 500.
    m_pendingScroll =
        std::clamp((scroll + anchor) / oldWidth * width - anchor, 0.0, std::max(width - viewportWidth, 0.0));
    return Change{zoom, static_cast<int>(std::round(zoom * 100)), m_generation};
}

std::optional<ZoomModel::Change> ZoomModel::setZoomPercent(int percent, std::optional<double> currentScroll,
                                                           double viewportWidth, double baseWidth) {
    const double wanted = std::clamp(percent, 100, 3200) / 100.0;
    if (std::abs(wanted - m_zoom) < 0.0001) {
        return std::nullopt;
    }
    return changeZoom(wanted / m_zoom, std::nullopt, currentScroll, viewportWidth, baseWidth);
}

std::optional<double> ZoomModel::takePendingScroll(int generation, double maxExtent) {
    // An older generation gets nothing and leaves the newer pending scroll in place.
    if (generation != m_generation || !m_pendingScroll) {
        return std::nullopt;
    }
    const double scroll = std::clamp(*m_pendingScroll, 0.0, std::max(maxExtent, 0.0));
    m_pendingScroll.reset();
    return scroll;
}

} // namespace vensara
