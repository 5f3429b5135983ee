/*
 * Paints the header band and the lane content in two passes of the same shape: the ruler or grid
 * first, then the scene's items in list order, skipping those that do not meet the visible area,
 * so later items cover earlier ones. Block faces come from a cache that the caller owns and passes
 * in, while the fonts are built once per pass. Items are placed in content coordinates, and
 * helpers that shift or clip the painter restore it before the next item.
 */
#include "scene_painter.h"

#include "cue_marks_painter.h"
#include "design_theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vensara {

namespace {

constexpr QRgb kPartsBackdrop = 0xFF101317;
constexpr QRgb kHintText = 0xFF8A929C;
constexpr double kTextInset = 6;
// Below these widths a block is a plain bar: no gradient or shadow, and no text that could not be read.
constexpr double kPlainBelow = 4;
constexpr double kTextFrom = 24;

QRectF rectOf(const SceneRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// A block's rectangle on whole pixels, at least one wide: blocks are drawn without anti-aliasing, which keeps
// their edges crisp and a zoomed-out song of thousands of cues cheap.
QRect pixelRectOf(const SceneRect& r) {
    // The floored left edge and the right edge forced past it keep a sliver visible: x 10.2 and
    // width 0.1 give left 10 and right 11.
    const int left = static_cast<int>(std::floor(r.x));
    const int right = std::max(left + 1, static_cast<int>(std::lround(r.right())));
    const int top = static_cast<int>(std::lround(r.y));
    const int bottom = std::max(top + 1, static_cast<int>(std::lround(r.bottom())));
    return {left, top, right - left, bottom - top};
}

struct BlockFonts {
    QFont name = dsFont(11);
    // Built from `name`, so it must stay declared after it: members are initialised in declaration
    // order.
    QFontMetricsF metrics{name};
};

void paintBlockText(QPainter& painter, const QRectF& r, const QString& text, const QColor& colour,
                    Qt::Alignment alignment, const BlockFonts& fonts) {
    const QRectF inner = r.adjusted(kTextInset, 0, -kTextInset, 0);
    const QString shown = fonts.metrics.elidedText(text, Qt::ElideRight, inner.width());
    painter.setFont(fonts.name);
    painter.setPen(colour);
    painter.drawText(inner, alignment | Qt::TextSingleLine, shown);
}

void paintWaveBlockName(QPainter& painter, const QRectF& r, const QString& text, const QColor& colour,
                        const BlockFonts& fonts) {
    const QRectF inner(r.left() + kTextInset, r.top() + 2, r.width() - 2 * kTextInset,
                       fonts.metrics.height());
    const QString shown = fonts.metrics.elidedText(text, Qt::ElideRight, inner.width());
    painter.setFont(fonts.name);
    // A dark copy 0.8 px down and right goes under the name, which keeps it readable over the
    // wave.
    painter.setPen(QColor(0, 0, 0, 200));
    painter.drawText(inner.translated(0.8, 0.8), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter.setPen(colour);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void paintBlock(QPainter& painter, const CanvasScene& scene, const SceneItem& item, const QRectF& visible,
                const BlockFonts& fonts, BlockFaces& faces) {
    const QRect pixels = pixelRectOf(item.rect);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (item.rect.width < kPlainBelow) {
        painter.fillRect(pixels, faces.bar(item.colour, item.selected));
        return;
    }
    if (item.rect.width >= kTextFrom) {
        painter.fillRect(pixels.translated(0, 2), QColor(0, 0, 0, 60));
    }
    faces.paint(painter, pixels, visible, item.colour, item.selected);
    if (item.compact || item.rect.width < kTextFrom) {
        return;
    }
    const QRectF r = rectOf(item.rect);
    const QColor colour(item.colour);
    // Without the matching `restore`, this block's clip would cut off the items painted after it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // One pixel in from each side, so that neither wave nor text runs over the border.
    painter.setClipRect(pixels.adjusted(1, 1, -1, -1));
    // From here on the item needs its cue; bars and compact blocks have returned before it is
    // read.
    const QString name = QString::fromStdString(item.cue->name());
    if (const std::vector<float>* peaks = scene.peaksOf(item)) {
        painter.translate(r.topLeft());
        const WavePainter wave{peaks, colour, item.startFraction(), item.endFraction()};
        // The wave paints from its own origin, so the visible area is shifted likewise and cut to
        // the block: a 300-px block at x 100 seen from 250 to 1000 gets 150 to 300.
        wave.paint(painter, r.size(),
                   visible.translated(-r.topLeft()).intersected(QRectF(QPointF(), r.size())));
        // The name is placed in content coordinates, so the shift has to be undone first.
        painter.translate(-r.topLeft());
        paintWaveBlockName(painter, r, name, colour, fonts);
    } else {
        const Qt::Alignment alignment =
            item.kind == SceneItemKind::sectionBlock ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
        // A numbered section's name centres in the room beside its number.
        paintBlockText(painter, item.number > 0 ? r.adjusted(26, 0, 0, 0) : r, name, colour, alignment,
                       fonts);
    }
    painter.restore();
}

void paintPlayhead(QPainter& painter, const SceneItem& item, bool header) {
    painter.save();
    painter.translate(item.rect.x, item.rect.y);
    PlayheadPainter{header}.paint(painter, QSizeF(item.rect.width, item.rect.height));
    painter.restore();
}

void paintHint(QPainter& painter, const SceneItem& item) {
    painter.save();
    const QFont font = dsFont(12);
    painter.setFont(font);
    painter.setPen(QColor(kHintText));
    const double lineHeight = 12 * 1.8;
    const double ascent = QFontMetricsF(font).ascent();
    // Half of what the 21.6-px line leaves over the font's height goes above the text. `drawText`
    // at a point takes the baseline, hence the ascent added below.
    const double lead = (lineHeight - QFontMetricsF(font).height()) / 2;
    painter.drawText(QPointF(item.rect.x, item.rect.y + lead + ascent),
                     QStringLiteral("Add MIDI, record a cue or import audio."));
    painter.drawText(QPointF(item.rect.x, item.rect.y + lineHeight + lead + ascent),
                     QStringLiteral("Double-click to add a marker. Mouse wheel to zoom."));
    painter.restore();
}

// Touching edges count, so an item without width can still be drawn, which `QRectF::intersects`
// would refuse.
bool meets(const SceneRect& r, const QRectF& visible) {
    return r.x <= visible.right() && r.right() >= visible.left() && r.y <= visible.bottom() &&
           r.bottom() >= visible.top();
}

// The gradient runs downwards only, so all columns of a strip are alike and wider blocks can
// repeat it without a seam.
constexpr int kStripWidth = 256;
// Looks past these are dropped rather than kept without bound (heights change while a lane is dragged).
constexpr std::size_t kMaxFaces = 64;

QColor borderOf(QRgb colour, bool selected) {
    return selected ? QColor(colour) : QColor(colour).darker(190);
}

} // namespace

QColor BlockFaces::bar(QRgb colour, bool selected) {
    return dsMix(QColor(colour), QColor(canvas_colours::kBackground), selected ? 0.2 : 0.45);
}

// Finds a face by all four keys, or draws and stores it. The reference holds only until the next
// call, which may clear the vector or move its contents.
const BlockFaces::Face& BlockFaces::faceFor(QRgb colour, bool selected, int height, double pixelRatio) {
    for (const Face& face : m_faces) {
        if (face.colour == colour && face.selected == selected && face.height == height &&
            face.pixelRatio == pixelRatio) {
            return face;
        }
    }
    if (m_faces.size() >= kMaxFaces) {
        m_faces.clear();
    }
    const QColor c(colour);
    const QColor background(canvas_colours::kBackground);
    QImage strip(QSize(kStripWidth, height) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Has to be set before the painter opens: drawing then uses logical units, and a 40-px face at
    // ratio 2 fills a 512 by 80 image.
    strip.setDevicePixelRatio(pixelRatio);
    QPainter painter(&strip);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, dsMix(c, background, selected ? 0.5 : 0.68));
    fill.setColorAt(1, dsMix(c, background, selected ? 0.66 : 0.8));
    painter.fillRect(QRect(0, 0, kStripWidth, height), fill);
    const QColor border = borderOf(colour, selected);
    // The top and bottom borders are the same whatever the width, so they are part of the strip;
    // the side borders are added per block in `paint`.
    painter.fillRect(QRect(0, 0, kStripWidth, 1), border);
    painter.fillRect(QRect(0, height - 1, kStripWidth, 1), border);
    // The painter must let go of the image before it is moved into the cache.
    painter.end();
    m_faces.push_back({colour, selected, height, pixelRatio, std::move(strip)});
    return m_faces.back();
}

void BlockFaces::paint(QPainter& painter, const QRect& pixels, const QRectF& visible, QRgb colour,
                       bool selected) {
    const double pixelRatio = painter.device()->devicePixelRatio();
    const Face& face = faceFor(colour, selected, pixels.height(), pixelRatio);
    // Only the columns on screen are copied, so a block wider than the screen costs what is on screen.
    const QRect columns = visible.toAlignedRect();
    // `QRect::right` is the last column itself, hence the + 1 where the width is counted. A block
    // well outside the view leaves the span reversed, and the loop does not run.
    QRect span = pixels;
    span.setLeft(std::max(pixels.left(), columns.left() - 1));
    span.setRight(std::min(pixels.right(), columns.right() + 1));
    for (int x = span.left(); x <= span.right(); x += kStripWidth) {
        // A span of 600 px is copied as 256, 256 and 88.
        const int width = std::min(kStripWidth, span.right() + 1 - x);
        // The source rectangle counts image pixels, not logical ones, so it is scaled by the
        // ratio.
        painter.drawImage(QRect(x, pixels.top(), width, pixels.height()), face.strip,
                          QRectF(0, 0, width * pixelRatio, pixels.height() * pixelRatio));
    }
    const QColor border = borderOf(colour, selected);
    // Drawn at the block's true edges, not the span's, so a block running off screen shows no
    // false edge there.
    painter.fillRect(QRect(pixels.left(), pixels.top(), 1, pixels.height()), border);
    painter.fillRect(QRect(pixels.right(), pixels.top(), 1, pixels.height()), border);
}

void paintHeaderContent(QPainter& painter, const CanvasScene& scene, const TimelinePainter& ruler,
                        QSizeF size, QRectF visible, BlockFaces& faces) {
    ruler.paint(painter, size, visible);
    painter.fillRect(
        QRectF(visible.left(), kPartsRowTop, visible.width(), kPartsRowHeight).intersected(visible),
        QColor(kPartsBackdrop));
    const BlockFonts fonts;
    for (const SceneItem& item : scene.header()) {
        if (!meets(item.rect, visible)) {
            continue;
        }
        switch (item.kind) {
        case SceneItemKind::sectionBlock:
            paintBlock(painter, scene, item, visible, fonts, faces);
            break;
        case SceneItemKind::playheadHeader:
            paintPlayhead(painter, item, true);
            break;
        case SceneItemKind::sectionNumber:
            paintSectionNumber(painter, item);
            break;
        case SceneItemKind::cutLine:
            paintCutLine(painter, item);
            break;
        case SceneItemKind::marker:
            faces.marks().paintMarker(painter, scene, item);
            break;
        // Kinds such as `startEdge` take the pointer but have no picture.
        default:
            break;
        }
    }
}

void paintLaneContent(QPainter& painter, const CanvasScene& scene, const TimelinePainter& grid, QSizeF size,
                      QRectF visible, BlockFaces& faces) {
    grid.paint(painter, size, visible);
    const BlockFonts fonts;
    for (const SceneItem& item : scene.lanes()) {
        if (!meets(item.rect, visible)) {
            continue;
        }
        switch (item.kind) {
        case SceneItemKind::block:
            paintBlock(painter, scene, item, visible, fonts, faces);
            break;
        case SceneItemKind::emptyHint:
            paintHint(painter, item);
            break;
        case SceneItemKind::playheadLanes:
            paintPlayhead(painter, item, false);
            break;
        case SceneItemKind::eventPill:
            faces.marks().paintEventPill(painter, scene, item);
            break;
        case SceneItemKind::recordingPreview:
            paintRecordingPreview(painter, item, scene.label(item));
            break;
        default:
            break;
        }
    }
}

} // namespace vensara
