// Paints the marks of the scene that are not plain blocks: event pills, markers, section numbers, the cut
// line and the take preview; and measures their labels in the fonts they are drawn in.
#pragma once

#include "canvas_scene.h"
#include "cue_mark_inputs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRgb>

#include <map>
#include <tuple>

class QPainter;
class QPointF;
class QRectF;

namespace vensara {

// The diamonds of pills and markers drawn once per look, pixel ratio and quarter-pixel position and then
// copied, and the labels' fonts with their metrics: a path and a font per mark would cost a zoomed-out song
// of thousands of marks its frame. Kept by the box that paints, across paints.
class MarkFaces {
public:
    MarkFaces();

    // A label stops where the next mark of its row begins rather than run on under it unread; it is built
    // only when it has room.
    void paintEventPill(QPainter& painter, const CanvasScene& scene, const SceneItem& item);
    void paintMarker(QPainter& painter, const CanvasScene& scene, const SceneItem& item);

private:
    // Fill and edge colour, pixel ratio, and the centre's quarter-pixel phase across and down.
    using Look = std::tuple<QRgb, QRgb, double, int, int>;

    void paintDiamond(QPainter& painter, QPointF centre, QRgb fill, QRgb edge);
    const QImage& diamondFor(const Look& look);
    void paintLabel(QPainter& painter, const CanvasScene& scene, const SceneItem& item, const QRectF& box,
                    double maxWidth, bool pill);

    QFont m_pillFont;
    QFontMetricsF m_pillMetrics;
    QFont m_markerFont;
    QFontMetricsF m_markerMetrics;
    std::map<Look, QImage> m_diamonds;
};

void paintSectionNumber(QPainter& painter, const SceneItem& item);
void paintCutLine(QPainter& painter, const SceneItem& item);
void paintRecordingPreview(QPainter& painter, const SceneItem& item, const std::string& label);

// Label widths in the pills' and the markers' fonts, each remembering the labels it measured, so that a
// rebuild of a song with many events does not measure them again.
TextWidth pillLabelWidths();
TextWidth markerLabelWidths();

} // namespace vensara
