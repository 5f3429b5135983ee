/*
 * Draws the ruler or grid, the playhead and the waveforms from positions worked out by the
 * timeline_grid functions. Each paint narrows its work to the visible part where the content can
 * be long, collects the lines and hands them to the painter in batches. Painter state is saved
 * before it is changed and restored on the way out, so painters can follow one another on the same
 * QPainter.
 */
#include "timeline_painters.h"

#include "design_theme.h"
#include "timeline_grid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {

constexpr double kTickTop = 26;
constexpr double kDashLength = 3;
constexpr double kDashPeriod = 8;
// Labels start right of their line, so lines just left of the visible part still show theirs.
constexpr double kLabelReach = 80;

// Gathers the dashes of the lines of one paint, to draw them in one call.
void addDashedLine(std::vector<QLineF>& dashes, double x, double height) {
    for (double y = 0; y < height; y += kDashPeriod) {
        dashes.emplace_back(x, y, x, std::min(y + kDashLength, height));
    }
}

} // namespace

QColor colourOf(const Colour& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue));
}

// The background is filled even for an empty song. After that the header and lane variants part
// ways: the lane variant draws its grid and returns early, with its own restore, and the rest
// serves the header alone.
void TimelinePainter::paint(QPainter& painter, QSizeF size, QRectF visible) const {
    const double width = size.width();
    const QRectF area = visible.intersected(QRectF(QPointF(0, 0), size));
    painter.fillRect(area, QColor(canvas_colours::kBackground));
    if (lengthMs <= 0 || width <= 0) {
        return;
    }
    // One pixel of slack on each side keeps lines that straddle the edge of the visible part.
    const double fromX = area.left() - 1;
    const double toX = area.right() + 1;
    const double pixelsPerMs = width / static_cast<double>(lengthMs);
    // Computed for the whole song, since thinning depends on the lines before; the visible part is
    // picked out afterwards.
    std::vector<BeatLine> lines;
    if (beatGrid && tempoMap) {
        lines = beatLines(*tempoMap, pixelsPerMs);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!header) {
        std::vector<QLineF> bars;
        std::vector<QLineF> dashes;
        // Tests beatGrid alone, so a beat grid without a tempo map draws no lines and does not
        // fall back to the time grid.
        if (beatGrid) {
            // The binary search relies on beatLines returning its lines in order of x.
            const auto first = std::lower_bound(lines.begin(), lines.end(), fromX,
                                                [](const BeatLine& l, double x) { return l.x < x; });
            for (auto it = first; it != lines.end() && it->x <= toX; ++it) {
                if (it->bar) {
                    // Solid lines have no pattern to keep aligned, so they can be cut to the
                    // visible area, unlike the dashes.
                    bars.emplace_back(it->x, area.top(), it->x, area.bottom());
                } else {
                    addDashedLine(dashes, it->x, size.height());
                }
            }
        } else {
            for (const double x : gridLineXs(lengthMs, width, fromX, toX)) {
                addDashedLine(dashes, x, size.height());
            }
        }
        painter.setPen(QPen(QColor(canvas_colours::kDashedLine), 1));
        painter.drawLines(dashes.data(), static_cast<int>(dashes.size()));
        painter.setPen(QPen(QColor(canvas_colours::kBarLine), 1));
        painter.drawLines(bars.data(), static_cast<int>(bars.size()));
        painter.restore();
        return;
    }

    painter.setPen(QPen(QColor(canvas_colours::kRulerTick), 0));
    // Reaches further to the left only: a label extends rightwards from its tick, so a tick past
    // the right edge has nothing to show.
    const auto ticks = rulerTicks(lengthMs, width, fromX - kLabelReach, toX);
    for (const RulerTick& tick : ticks) {
        painter.drawLine(QLineF(tick.x, kTickTop, tick.x, size.height()));
    }
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(dsMonoFont(12.8));
    painter.setPen(QColor(canvas_colours::kRulerLabel));
    const QFontMetricsF rulerMetrics(painter.font());
    for (const RulerTick& tick : ticks) {
        // drawText places the baseline, so the ascent is added to put the top of the text at y =
        // 2.
        painter.drawText(QPointF(tick.x + 5, 2 + rulerMetrics.ascent()), QString::fromStdString(tick.label));
    }
    if (beatGrid && tempoMap) {
        const QFont barFont = dsMonoFont(11.2);
        const QFont beatFont = dsMonoFont(10.4);
        const double barAscent = QFontMetricsF(barFont).ascent();
        const double beatAscent = QFontMetricsF(beatFont).ascent();
        // Labels are chosen from all lines and filtered afterwards. Choosing among the visible
        // ones alone could change which labels survive, and the ".1" ending, as the view scrolls.
        for (const BeatLabel& label : beatLabels(lines, tempoMap->beatsPerBar())) {
            if (label.x < fromX - kLabelReach || label.x > toX) {
                continue;
            }
            painter.setFont(label.bar ? barFont : beatFont);
            painter.setPen(QColor(label.bar ? canvas_colours::kBarLabel : canvas_colours::kBeatLabel));
            painter.drawText(QPointF(label.x + 4, 19 + (label.bar ? barAscent : beatAscent)),
                             QString::fromStdString(label.text));
        }
    }
    painter.restore();
}

void PlayheadPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor colour(canvas_colours::kPlayhead);
    painter.setPen(QPen(colour, 1.5));
    // In the header the line starts at y = 20, inside the handle, which is drawn over it and comes
    // to a point at x = 8 on the line.
    painter.drawLine(QLineF(8, header ? 20 : 0, 8, size.height()));
    if (header) {
        const QPolygonF handle{{2, 15}, {14, 15}, {14, 21}, {8, 28}, {2, 21}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(handle);
    }
    painter.restore();
}

// Borrows the peaks, which must outlive the call; without them nothing is drawn. The visible range
// needs no clipping here, as waveColumns limits it to the block's width.
void WavePainter::paint(QPainter& painter, QSizeF size, QRectF visible) const {
    if (!peaks) {
        return;
    }
    const auto columns = waveColumns(*peaks, startFraction, endFraction, size.width(), size.height(),
                                     visible.left(), visible.right());
    if (columns.empty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QColor pen = color;
    pen.setAlphaF(0.55f);
    painter.setPen(QPen(pen, 1));
    std::vector<QLineF> lines;
    lines.reserve(columns.size());
    for (const WaveColumn& c : columns) {
        lines.emplace_back(c.x, c.y1, c.x, c.y2);
    }
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.restore();
}

} // namespace vensara
