// Paints a canvas scene's two content boxes: the header band's right part and the lane content, in content
// coordinates, drawing only what lies inside `visible`.
#pragma once

#include "canvas_scene.h"
#include "cue_marks_painter.h"
#include "timeline_painters.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace vensara {

// The faces of blocks (their gradient between a top and a bottom border row) drawn once per colour,
// selection, height and pixel ratio and then copied: filling a gradient per block would cost a zoomed-out
// song of thousands of cues its frame. Kept by the box that paints, across paints.
class BlockFaces {
public:
    // Paints the face and border of a block on whole pixels, the face only where it meets `visible`.
    void paint(QPainter& painter, const QRect& pixels, const QRectF& visible, QRgb colour, bool selected);
    // The colour of a block too narrow for a face.
    QColor bar(QRgb colour, bool selected);
    // The pills' and markers' faces, kept alongside.
    MarkFaces& marks() { return m_marks; }

private:
    struct Face {
        QRgb colour;
        bool selected;
        int height;
        double pixelRatio;
        QImage strip;
    };

    const Face& faceFor(QRgb colour, bool selected, int height, double pixelRatio);

    std::vector<Face> m_faces;
    MarkFaces m_marks;
};

void paintHeaderContent(QPainter& painter, const CanvasScene& scene, const TimelinePainter& ruler,
                        QSizeF size, QRectF visible, BlockFaces& faces);
void paintLaneContent(QPainter& painter, const CanvasScene& scene, const TimelinePainter& grid, QSizeF size,
                      QRectF visible, BlockFaces& faces);

} // namespace vensara
