/*
 * Draws cue marks from the rectangle, colour and selection state of a scene item, and supplies
 * width functions for their labels. Pills and markers share one path: a diamond goes through
 * paintDiamond, which copies a cached image where the painter's transform allows it, then
 * paintLabel elides and draws the text beside it. Section numbers, the cut line and the recording
 * preview are free functions that keep nothing between calls. The drawing code and the width
 * functions take their fonts from the same two helpers, so measured and painted labels agree.
 */
#include "cue_marks_painter.h"

#include "cue_marks.h"
#include "design_theme.h"
#include "timeline_painters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

namespace vensara {

namespace {

// When a width cache holds this many labels it is emptied whole before the next one goes in, which
// bounds memory without tracking use.
constexpr std::size_t kRememberedLabels = 4096;
// Sub-pixel positions per device pixel and axis. One fill, edge and pixel ratio can therefore need
// up to 4 × 4 = 16 cached diamonds.
constexpr int kPhases = 4;
// Looks past these are dropped rather than kept without bound.
constexpr std::size_t kMaxDiamonds = 256;
constexpr QRgb kCutLine = 0xFFF2F4F6;
constexpr QRgb kPreviewBox = 0xFF3A1010;

// Both the painting and pillLabelWidths take the font from here; a change made in only one place
// would make measured widths differ from drawn ones.
QFont pillFont() {
    return dsFont(9, 500, 0.8);
}

QFont markerFont() {
    return dsFont(11, 400, 0.4);
}

// The font metrics and the map sit behind shared pointers, so copies of the returned callable fill
// and read one cache, and both live as long as the last copy.
TextWidth rememberingWidths(QFont font) {
    auto metrics = std::make_shared<QFontMetricsF>(font);
    auto known = std::make_shared<std::unordered_map<std::string, double>>();
    return [metrics, known](std::string_view text) {
        const std::string key(text);
        if (const auto it = known->find(key); it != known->end()) {
            return it->second;
        }
        if (known->size() >= kRememberedLabels) {
            known->clear();
        }
        // The view need not end in a null character, so its length is passed along with its data.
        const double width =
            metrics->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        known->emplace(key, width);
        return width;
    };
}

// A square turned 45° whose box is `side` wide, centred on `centre`.
QPainterPath diamond(QPointF centre, double side) {
    // Half the box is the distance from the centre to each corner, so the slanted sides are
    // shorter than `side`.
    const double h = side / 2;
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - h);
    path.lineTo(centre.x() + h, centre.y());
    path.lineTo(centre.x(), centre.y() + h);
    path.lineTo(centre.x() - h, centre.y());
    path.closeSubpath();
    return path;
}

// Device pixels from a diamond copy's corner to the whole pixel of its centre.
int diamondPad(double pixelRatio) {
    // Half the diamond plus one unit for its outline, scaled to device pixels and rounded up, with
    // one more pixel to spare. diamondFor and paintDiamond must use the same value, or the copy
    // lands off its centre.
    return static_cast<int>(std::ceil((kDiamondSide / 2 + 1) * pixelRatio)) + 1;
}

// A device coordinate as its whole pixel and its quarter-pixel phase.
std::pair<double, int> splitPhase(double v) {
    // Rounding to quarters comes before the split, so a value just under a whole pixel carries
    // over: 10.9 gives 44 quarters, hence pixel 11 and phase 0, while 10.3 gives 41, hence pixel
    // 10 and phase 1. Floor keeps the phase within 0 to 3 for negative values too: -0.3 gives -1
    // quarter, hence pixel -1 and phase 3.
    const double quarters = std::round(v * kPhases);
    const double whole = std::floor(quarters / kPhases);
    return {whole, static_cast<int>(quarters - whole * kPhases)};
}

} // namespace

// Each metrics object is built from the font before it, which relies on the header declaring every
// font ahead of its metrics.
MarkFaces::MarkFaces()
    : m_pillFont(pillFont())
    , m_pillMetrics(m_pillFont)
    , m_markerFont(markerFont())
    , m_markerMetrics(m_markerFont) {}

// Finds the image for a look or draws it on first use. The returned reference points into the map
// and holds until a later call clears the map, so use it before asking for another look.
const QImage& MarkFaces::diamondFor(const Look& look) {
    if (const auto it = m_diamonds.find(look); it != m_diamonds.end()) {
        return it->second;
    }
    if (m_diamonds.size() >= kMaxDiamonds) {
        m_diamonds.clear();
    }
    const auto [fill, edge, pixelRatio, phaseX, phaseY] = look;
    const int pad = diamondPad(pixelRatio);
    // The centre lies up to 0.75 pixel past `pad`, and the two extra pixels leave room for that
    // shift on the right and at the bottom.
    QImage image(2 * pad + 2, 2 * pad + 2, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the pen and the diamond are given in logical units and
    // come out at device resolution.
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage has undefined pixels; without this the area around the diamond would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(edge), 1));
    painter.setBrush(QColor::fromRgba(fill));
    const QPointF centre((pad + static_cast<double>(phaseX) / kPhases) / pixelRatio,
                         (pad + static_cast<double>(phaseY) / kPhases) / pixelRatio);
    painter.drawPath(diamond(centre, kDiamondSide));
    // The painter refers to the local image, so it has to finish before the image is moved into
    // the map.
    painter.end();
    return m_diamonds.emplace(look, std::move(image)).first->second;
}

// Snaps the centre to the nearest quarter of a device pixel and copies the matching image, so a
// copied diamond sits at most an eighth of a pixel off on each axis.
void MarkFaces::paintDiamond(QPainter& painter, QPointF centre, QRgb fill, QRgb edge) {
    const double pixelRatio = painter.device()->devicePixelRatio();
    const QTransform& device = painter.deviceTransform();
    // A copy stands on whole device pixels; a painter that scales, turns or shears draws the path itself.
    if (device.type() > QTransform::TxScale || device.m11() != pixelRatio || device.m22() != pixelRatio) {
        painter.setPen(QPen(QColor::fromRgba(edge), 1));
        painter.setBrush(QColor::fromRgba(fill));
        painter.drawPath(diamond(centre, kDiamondSide));
        return;
    }
    const QPointF at = device.map(centre);
    const auto [x, phaseX] = splitPhase(at.x());
    const auto [y, phaseY] = splitPhase(at.y());
    const QImage& image = diamondFor({fill, edge, pixelRatio, phaseX, phaseY});
    const int pad = diamondPad(pixelRatio);
    // Undoes the device transform for the image's top left corner, since drawImage expects logical
    // coordinates. Subtracting the translation and dividing by the ratio is a full inverse because
    // the test above let through nothing but that scale and a translation. At ratio 2 with no
    // translation, a centre at 10.2 maps to 20.4, giving pixel 20 and phase 2, so the copy starts
    // at device pixel 20 - pad.
    painter.drawImage(QPointF((x - pad - device.dx()) / pixelRatio, (y - pad - device.dy()) / pixelRatio),
                      image);
}

// Draws the label in `box`, cut to `maxWidth` and elided to fit. `pill` picks the font together
// with its metrics, which must stay a pair for the elision to match the drawn text.
void MarkFaces::paintLabel(QPainter& painter, const CanvasScene& scene, const SceneItem& item,
                           const QRectF& box, double maxWidth, bool pill) {
    const QRectF r(box.left(), box.top(), std::min(box.width(), maxWidth), box.height());
    // Callers pass right minus left, which is negative when the next mark is close. Leaving here
    // also avoids asking the scene for the label text.
    if (!(r.width() > 0)) {
        return;
    }
    const QFontMetricsF& metrics = pill ? m_pillMetrics : m_markerMetrics;
    const QString shown =
        metrics.elidedText(QString::fromStdString(scene.label(item)), Qt::ElideRight, r.width());
    if (shown.isEmpty()) {
        return;
    }
    painter.setFont(pill ? m_pillFont : m_markerFont);
    painter.setPen(QColor::fromRgba(item.colour));
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void MarkFaces::paintEventPill(QPainter& painter, const CanvasScene& scene, const SceneItem& item) {
    const QRectF r(item.rect.x, item.rect.y, item.rect.width, item.rect.height);
    const QColor colour(item.colour);
    const QColor background(canvas_colours::kBackground);
    if (item.selected) {
        painter.setPen(QPen(colour, 1));
        painter.setBrush(dsMix(colour, background, 0.78));
        // The half-unit inset keeps the one-unit outline inside the item's rectangle, as a pen is
        // centred on its path.
        painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
    }
    const QPointF centre(r.left() + kPillInset + kDiamondSide / 2, r.center().y());
    paintDiamond(painter, centre, item.selected ? item.colour : dsMix(colour, background, 0.72).rgba(),
                 item.colour);
    const double left = r.left() + kPillInset + kDiamondSide + kPillGap;
    // labelRoom counts from the item's left edge, not from where the text starts, so the diamond
    // and the gaps use up part of it.
    const double right = std::min(r.right() - kPillInset, r.left() + item.labelRoom);
    paintLabel(painter, scene, item, QRectF(left, r.top(), right - left, r.height()), kPillLabelMax, true);
}

void MarkFaces::paintMarker(QPainter& painter, const CanvasScene& scene, const SceneItem& item) {
    const QColor colour(item.colour);
    // The square holding the diamond with equal space around it; it also serves as the height of
    // the label's row, whatever the item's own height.
    const double box = 2 * kMarkerSpace + kDiamondSide;
    const QPointF centre(item.rect.x + box / 2, item.rect.y + box / 2);
    // An unselected marker gets a darker fill, its brightness divided by 2.2, under an edge in the
    // full colour.
    paintDiamond(painter, centre, item.selected ? item.colour : colour.darker(220).rgba(), item.colour);
    const double left = item.rect.x + box + kMarkerGap;
    const double right = std::min(item.rect.right(), item.rect.x + item.labelRoom);
    paintLabel(painter, scene, item, QRectF(left, item.rect.y, right - left, box), kMarkerLabelMax, false);
}

void paintSectionNumber(QPainter& painter, const SceneItem& item) {
    painter.save();
    const QColor colour(item.colour);
    // The item is the part of the circle that its block shows.
    painter.setClipRect(QRectF(item.rect.x, item.rect.y, item.rect.width, item.rect.height),
                        Qt::IntersectClip);
    // The height serves as both sides, so the circle keeps its size and its number stays centred
    // in it when the item is narrower; the clip then hides the rest.
    const QRectF circle(item.rect.x, item.rect.y, item.rect.height, item.rect.height);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(dsMix(colour, QColor(canvas_colours::kBackground), 0.6));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(dsFont(10, 700));
    painter.setPen(colour.lighter(130));
    painter.drawText(circle, Qt::AlignCenter, QString::number(item.number));
    painter.restore();
}

void paintCutLine(QPainter& painter, const SceneItem& item) {
    // The width is fixed at one unit; the item supplies the position and the height, not the
    // colour.
    painter.fillRect(QRectF(item.rect.x, item.rect.y, 1, item.rect.height), QColor(kCutLine));
}

// Layers an opaque box, a translucent red wash, a border and then the text. The clip, pen, brush
// and font changed on the way are undone by the final restore.
void paintRecordingPreview(QPainter& painter, const SceneItem& item, const std::string& label) {
    painter.save();
    const QRectF r(item.rect.x, item.rect.y, item.rect.width, item.rect.height);
    const QColor colour(item.colour);
    painter.fillRect(r, QColor(kPreviewBox));
    QColor wash(0xFF, 0x30, 0x30, 50);
    painter.fillRect(r, wash);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(1, 1, -1, -1));
    // The text rectangle loses 4 on each side, so a width of 8 or less leaves no room for text.
    if (r.width() > 8) {
        painter.setClipRect(r.adjusted(2, 2, -2, -2));
        const QFont font = dsFont(11);
        const QFontMetricsF metrics(font);
        // Splitting an empty label still yields one empty string, so lines[0] exists even when a
        // single line is shown.
        const QStringList lines = QString::fromStdString(label).split(QLatin1Char('\n'));
        // A thin preview in a collapsed lane holds one line.
        const int shown = r.height() >= 2 * metrics.height() + 4 ? static_cast<int>(lines.size()) : 1;
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF text = r.adjusted(4, 0, -4, 0);
        // Centres the block of lines: with two lines of height 14 and a centre at 50, the first
        // starts at 36 and the second at 50.
        const double top = text.center().y() - shown * metrics.height() / 2;
        for (int i = 0; i < shown; ++i) {
            painter.drawText(QRectF(text.left(), top + i * metrics.height(), text.width(), metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(lines[i], Qt::ElideRight, text.width()));
        }
    }
    painter.restore();
}

TextWidth pillLabelWidths() {
    return rememberingWidths(pillFont());
}

TextWidth markerLabelWidths() {
    return rememberingWidths(markerFont());
}

} // namespace vensara
