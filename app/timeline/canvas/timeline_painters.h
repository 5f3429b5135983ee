// The canvas's painters: the ruler and the grids, the playhead, and a block's waveform. Each is a value made
// for the paint at hand; paint draws the area of the given size whose origin is its top-left corner, and only
// the part inside `visible` (the area's coordinates), so that a long content costs what is on screen.
#pragma once

#include "tempo_map.h"
#include "time_units.h"
#include "timeline_lane.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <vector>

class QPainter;

namespace vensara {

namespace canvas_colours {
inline constexpr QRgb kBackground = 0xFF14171B;
inline constexpr QRgb kRulerTick = 0xFF3A414A;
inline constexpr QRgb kRulerLabel = 0xFF8A929C;
inline constexpr QRgb kBarLine = 0xFF353C45;
inline constexpr QRgb kDashedLine = 0xFF262B32;
inline constexpr QRgb kBarLabel = 0xFFC7CCD2;
inline constexpr QRgb kBeatLabel = 0xFF7A838D;
inline constexpr QRgb kPlayhead = 0xFFF5A524;
// The header column: the header band's left part and the lane header rows below it.
inline constexpr QRgb kHeaderColumn = 0xFF1B1F24;
inline constexpr QRgb kRowLine = 0xFF101216;
} // namespace canvas_colours

// A lane colour as the painters draw it.
QColor colourOf(const Colour& colour);

// The ruler in the header band, or the grid behind the lanes: the bar and beat grid with `beatGrid`, else the
// time grid.
struct TimelinePainter {
    Ms lengthMs = 60000;
    bool beatGrid = false;
    bool header = false;
    std::shared_ptr<const TempoMap> tempoMap;

    void paint(QPainter& painter, QSizeF size, QRectF visible) const;
};

// The playhead in its 16-px column, its time at x = 8: a line, and in the header band a grab handle.
struct PlayheadPainter {
    bool header = false;

    void paint(QPainter& painter, QSizeF size) const;
};

// A block's waveform from the clip's peak pairs, between two fractions of the clip.
struct WavePainter {
    const std::vector<float>* peaks = nullptr;
    QColor color;
    double startFraction = 0;
    double endFraction = 1;

    void paint(QPainter& painter, QSizeF size, QRectF visible) const;
};

} // namespace vensara
