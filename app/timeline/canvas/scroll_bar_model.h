// The horizontal scroll bar along the bottom of the lane area: whether it shows, its thumb, and what a drag
// on its track does to the offset.
#pragma once

#include <optional>

namespace vensara {

inline constexpr double kMinThumbWidth = 36;

struct ScrollThumb {
    double left = 0;
    double width = 0;
    double travel = 1; // how far the thumb's left edge can move
};

class ScrollBarModel {
public:
    // `trackWidth` the bar's width, `viewport` the visible width, `maxExtent` the largest offset.
    ScrollBarModel(double trackWidth, double viewport, double maxExtent);

    // Shows only for content wider than the view whose largest offset is known and positive.
    static bool shows(bool horizontalOverflow, std::optional<double> maxExtent);

    ScrollThumb thumb(double offset) const;
    // The offset after the pointer moved dx px on the track since the last update.
    double dragged(double offset, double dx) const;

private:
    double m_track;
    double m_viewport;
    double m_max;
};

} // namespace vensara
