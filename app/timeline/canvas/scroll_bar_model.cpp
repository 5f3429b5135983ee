/*
 * Turns a scroll offset into the thumb's place on the track and a drag back into an offset, both
 * through the same travel, so that the thumb follows the pointer.
 */
#include "scroll_bar_model.h"

#include <algorithm>

namespace vensara {

ScrollBarModel::ScrollBarModel(double trackWidth, double viewport, double maxExtent)
    : m_track(trackWidth)
    , m_viewport(viewport)
    , m_max(maxExtent) {}

bool ScrollBarModel::shows(bool horizontalOverflow, std::optional<double> maxExtent) {
    return horizontalOverflow && maxExtent && *maxExtent > 0;
}

ScrollThumb ScrollBarModel::thumb(double offset) const {
    double content = m_viewport + m_max;
    if (content <= 1) {
        content = 1;
    }
    ScrollThumb t;
    // With track and view 600 px and a largest offset of 1200, the thumb is 200 px wide and
    // travels 400, so a 100-px drag scrolls by 300.
    t.width = std::max(m_track * m_viewport / content, kMinThumbWidth);
    t.travel = std::max(m_track - t.width, 1.0);
    t.left = m_max > 0 ? std::clamp(offset / m_max, 0.0, 1.0) * t.travel : 0;
    return t;
}

double ScrollBarModel::dragged(double offset, double dx) const {
    const double travel = thumb(offset).travel;
    return std::clamp(offset + dx * m_max / travel, 0.0, std::max(m_max, 0.0));
}

} // namespace vensara
