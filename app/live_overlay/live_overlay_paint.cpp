/*
 * Draws one frame of the stage view from back to front: black ground, chord cards, section rail,
 * lyric lines or the empty message, count-in, progress bar and title. Cards, pills, lyric lines
 * and the count-in come from pixmaps looked up by keys that hold what their look depends on, while
 * position, opacity and a running scale are applied when the pixmap is drawn. paint splits the
 * view into bands with liveColumn, hands each part its band, and ends the frame on the caches
 * after the last part. The scene supplies targets and texts and the frame the animated values;
 * both are indexed alike.
 */
#include "live_overlay_paint.h"

#include "design_theme.h"
#include "ds_paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vensara {
namespace {

constexpr double kCardRadius = 13;
// The visibility tests in paintChords and paintSections add the same margin, so an element just
// past the edge still casts its shadow into view.
constexpr double kShadowMargin = 14; // room around a card or pill for its shadow
constexpr double kShadowBlur = 10;
constexpr double kShadowDrop = 4;
const QColor kShadow(0, 0, 0, 150);
constexpr double kConnectorWidth = 32;
constexpr double kConnectorHeight = 2;
// How far a connector starts inside the right end of its pill's width; the pills are painted later
// and cover what lies beneath them.
constexpr double kConnectorOverlap = 10;
constexpr double kLinePadding = 32; // between a lyric line and the sides of the area
constexpr double kEdge = 14;        // the progress bar's distance from the edges
constexpr QRgb kTitleGrey = ds::kSmallText;

// The size is rounded to whole device pixels: 100.4 by 50 at a ratio of 1.5 becomes 151 by 75.
// Setting the ratio lets painters work in logical units, and the fill is needed because a new
// pixmap's content is undefined.
QPixmap transparentPixmap(QSizeF logical, double dpr) {
    QPixmap pixmap((logical * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void beginSmooth(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// An element at rest is drawn from a pixmap made at its scale, so that the frame only copies it; while its
// scale changes, the pixmap made at scale 1 is scaled instead.
double renderScale(double shown, double target) {
    // The exact comparison works because a finished tween returns its target itself. Callers draw
    // with shown / result: at rest at 0.9 that is 0.9 / 0.9 = 1, a plain copy, while 0.93 on its
    // way to 1 gives 0.93 / 1. Returning the moving scale would put a new value in the cache key
    // on each frame and render a new pixmap for it.
    return shown == target ? shown : 1;
}

// Draws a pixmap centred on `centre`, scaled about it. Unscaled, it lands on whole device pixels and is
// copied without filtering, which the raster engine does several times faster.
void drawElement(QPainter& painter, const QPixmap& pixmap, QPointF centre, double scale, double opacity) {
    // The size is logical, device pixels divided by the pixmap's own ratio, so the centring holds
    // on high-density screens.
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.save();
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1);
    if (scale == 1) {
        const double dpr = painter.device()->devicePixelRatioF();
        const QPointF corner = centre - QPointF(size.width(), size.height()) / 2;
        // At a ratio of 2 a corner at 10.3 becomes 20.6, rounds to 21 and lands at 10.5. The
        // rounding is done in the painter's logical coordinates, so it fits the pixel grid only
        // while the painter has no fractional shift or scale of its own.
        painter.drawPixmap(QPointF(std::round(corner.x() * dpr), std::round(corner.y() * dpr)) / dpr, pixmap);
    } else {
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), pixmap);
    }
    painter.restore();
}

// A pixmap of an element of `size` with kShadowMargin around it, made at `scale`; `paint` draws the element
// in its own logical coordinates, given its rectangle.
template <typename Paint> QPixmap renderElement(QSizeF size, double scale, double dpr, Paint paint) {
    // The margin is the same on all sides, so the middle of the pixmap is the middle of the
    // element, which drawElement relies on. A 100 by 100 card at scale 0.9 and ratio 2 takes 128 *
    // 0.9 * 2 = 230.4, so 230 pixels a side.
    QPixmap pixmap = transparentPixmap((size + QSizeF(2, 2) * kShadowMargin) * scale, dpr);
    QPainter painter(&pixmap);
    beginSmooth(painter);
    // Margin, shadow and text scale along with the element, so the paint functions can work as if
    // the scale were 1.
    painter.scale(scale, scale);
    paint(painter, QRectF(QPointF(kShadowMargin, kShadowMargin), size));
    return pixmap;
}

// Uses only the shown colours; the shown scale and opacity are left to drawElement, so they need
// no new painting of the card.
void paintCard(QPainter& painter, const QRectF& face, const LiveChordCard& card, const ShownCard& shown) {
    const double s = face.width();
    dsPaintShadowRect(painter, face, kCardRadius, kShadow, dsBlurSigma(kShadowBlur), QPointF(0, kShadowDrop));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(shown.fill));
    painter.drawRoundedRect(face, kCardRadius, kCardRadius);

    // Root and suffix are stacked and centred as one block. For a side of 200 the boxes are 119.7
    // and 45 high, so the block starts 17.65 below the top; without a suffix the root alone starts
    // at 40.15.
    const double rootBox = 0.95 * 0.63 * s;
    const double suffixBox = card.suffix.isEmpty() ? 0 : 0.225 * s;
    const double top = face.top() + (s - rootBox - suffixBox) / 2;
    painter.setPen(QColor::fromRgba(shown.text));
    painter.setFont(dsFont(0.63 * s, 700, -0.04 * s));
    painter.drawText(QRectF(face.left(), top, s, rootBox), Qt::AlignCenter | Qt::TextSingleLine, card.root);
    if (!card.suffix.isEmpty()) {
        const QFont font = dsFont(0.225 * s, 700);
        // The suffix keeps 6 % of the side free left and right, so on a 200 card it has 176 to
        // fill before it is cut with an ellipsis. The root isn't shortened.
        const double side = 0.06 * s;
        const QRectF room(face.left() + side, top + rootBox, s - 2 * side, suffixBox);
        painter.setFont(font);
        painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(card.suffix, Qt::ElideRight, room.width()));
    }
}

// The corner radius is half the height, which makes the ends half circles. Sizes and colours come
// from the shown values, label, number and played share from the scene.
void paintPill(QPainter& painter, const QRectF& face, const LiveSectionPill& pill, const ShownPill& shown) {
    const double w = face.width();
    const double h = face.height();
    dsPaintShadowRect(painter, face, h / 2, kShadow, dsBlurSigma(kShadowBlur), QPointF(0, kShadowDrop));
    QPainterPath shape;
    shape.addRoundedRect(face, h / 2, h / 2);
    painter.fillPath(shape, QColor::fromRgba(shown.fill));
    if (pill.played > 0) {
        painter.save();
        // The played part is a plain rectangle from the left, so the clip gives it the pill's
        // rounded ends. At 200 wide and 0.25 played it covers the first 50.
        painter.setClipPath(shape);
        painter.fillRect(QRectF(face.left(), face.top(), w * pill.played, h),
                         QColor::fromRgba(live::kPlayedLayer));
        painter.restore();
    }
    // The text grows with the pill up to 18 pixels: a height of 40 gives 15.2, while 60 would give
    // 22.8 and is held at 18.
    const QFont font = dsFont(std::min(0.38 * h, 18.0), 700, 1.1);
    painter.setFont(font);
    if (pill.number) {
        const QRectF circle(face.left() + 0.1 * h, face.top() + 4, h - 8, h - 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(pill.circle));
        painter.drawEllipse(circle);
        painter.setPen(QColor::fromRgba(shown.label));
        painter.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, QString::number(*pill.number));
    }
    // The same room is kept on both sides, with or without a number, so the label stays centred in
    // the pill. At a height of 40 the number's circle runs from 4 to 36 and the label starts at
    // 42. On a pill too narrow for both sides the width becomes 0 instead of negative.
    const double room = 2 + h;
    const QRectF label(face.left() + room, face.top(), std::max(0.0, w - 2 * room), h);
    painter.setPen(QColor::fromRgba(shown.label));
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(pill.label, Qt::ElideRight, label.width()));
}

// The pixmap covers just the inked part of the block, not its full width. The glyph runs keep
// their layout coordinates, so the painter is shifted by the inked corner; the shift comes after
// the scaling and is therefore in unscaled units.
QPixmap renderLine(const TextBlock& block, QRgb colour, double scale, double dpr) {
    QPixmap pixmap = transparentPixmap(block.inked.size() * scale, dpr);
    QPainter painter(&pixmap);
    beginSmooth(painter);
    painter.scale(scale, scale);
    painter.translate(-block.inked.topLeft());
    painter.setPen(QColor::fromRgba(colour));
    for (const QGlyphRun& run : block.runs) {
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    return pixmap;
}

// At most `maxLines` lines of `lineHeight`, centred in `width`; text that needs more is cut with an ellipsis
// at the end of the last line.
TextBlock layOut(QString text, const QFont& font, double width, int maxLines, double lineHeight) {
    // QTextLayout breaks lines at the line separator character, not at a newline.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    // Lays the text out once and returns the number of lines and, if text is left over after the
    // last allowed line, the index where that line starts, else -1. With two lines allowed, 50
    // characters and a second line of 18 starting at 20, the end at 38 is short of 50, so it
    // returns 20.
    const auto fill = [&] {
        layout.beginLayout();
        int count = 0;
        qsizetype lastStart = -1;
        bool overflows = false;
        while (count < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // The width must be set first, since it is what fills the line; its height and text
            // length are known only afterwards. The line is then centred in its slot, and a font
            // taller than lineHeight gets a small negative shift.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, count * lineHeight + (lineHeight - line.height()) / 2));
            ++count;
            lastStart = line.textStart();
            overflows = count == maxLines && line.textStart() + line.textLength() < layout.text().size();
        }
        layout.endLayout();
        return std::pair(count, overflows ? lastStart : qsizetype(-1));
    };
    auto [count, cutFrom] = fill();
    if (cutFrom >= 0) {
        // What remains from the start of the last line is shortened to fit one line and joined to
        // the untouched text before it. The second fill is needed because the glyph runs are taken
        // from the layout; only its line count is used.
        const QString last = QFontMetricsF(font).elidedText(text.mid(cutFrom), Qt::ElideRight, width);
        layout.setText(text.left(cutFrom) + last);
        count = fill().first;
    }
    TextBlock block;
    block.runs = layout.glyphRuns();
    block.width = width;
    block.height = count * lineHeight;
    // The height counts whole line slots, while the inked box is the union of the text's real
    // extents. paintLines needs both to place the ink correctly within the block.
    for (int i = 0; i < layout.lineCount(); ++i) {
        block.inked |= layout.lineAt(i).naturalTextRect();
    }
    // Glyphs can reach a little past their advance widths, and the pixmap would cut them off
    // there. A font of 100 pixels gets 10 more on either side.
    const double reach = 0.1 * font.pixelSize();
    block.inked.adjust(-reach, 0, reach, 0);
    return block;
}

// The gradient runs from nearly opaque black at the outer edge of the band to clear at its inner
// edge; `top` picks which edge is the outer one. It is set in the painter's coordinates, so every
// box shows its own part of the same band-wide fade.
void fillFade(QPainter& painter, const QRectF& band, bool top, const std::vector<QRectF>& drawn) {
    QLinearGradient gradient(0, top ? band.top() : band.bottom(), 0, top ? band.bottom() : band.top());
    constexpr std::pair<double, int> kStops[] = {{0, 0xFF}, {0.24, 0xF5}, {0.52, 0xB8}, {0.78, 0x4D}, {1, 0}};
    for (const auto& [at, alpha] : kStops) {
        gradient.setColorAt(at, QColor(0, 0, 0, alpha));
    }
    // Over the black ground a fade shows only where text lies beneath it.
    for (const QRectF& box : drawn) {
        const QRectF covered = box.intersected(band);
        if (!covered.isEmpty()) {
            painter.fillRect(covered, gradient);
        }
    }
}

} // namespace

// Stacks the three bands without gaps. With a height of 1000, a chord band of 300 and a rail of
// 100, the lyrics get 400 to 1000; if the upper bands need more than the height, the lyrics area
// has height 0.
LiveColumn liveColumn(const LiveScene& scene) {
    const double bands = scene.sizes.chordBand + scene.sizes.rail;
    return {QRectF(0, 0, scene.width, scene.sizes.chordBand),
            QRectF(0, scene.sizes.chordBand, scene.width, scene.sizes.rail),
            QRectF(0, bands, scene.width, std::max(0.0, scene.height - bands))};
}

// The frame must carry a scene. The fill covers the whole view because the widget declares its
// painting opaque, so Qt doesn't clear what is behind it. The order sets what lies on top, so the
// count-in is drawn over the lyrics.
void LivePainter::paint(QPainter& painter, const LiveFrame& frame) {
    const LiveScene& scene = *frame.scene;
    painter.fillRect(QRectF(0, 0, scene.width, scene.height), Qt::black);
    beginSmooth(painter);
    const LiveColumn column = liveColumn(scene);
    if (!scene.chords.empty()) {
        paintChords(painter, frame, column.chordBand);
    }
    if (!scene.sections.empty()) {
        paintSections(painter, frame, column.rail);
    }
    if (scene.empty()) {
        paintEmpty(painter, column.lyrics);
    } else {
        paintLines(painter, frame, column.lyrics);
    }
    if (scene.countIn) {
        paintCountIn(painter, scene, column.lyrics);
    }
    if (scene.progress) {
        paintProgress(painter, scene);
    }
    paintTitle(painter, scene);
    // Runs after the last lookup of the frame and for each cache, including those whose part was
    // skipped this time.
    m_cards.endFrame();
    m_pills.endFrame();
    m_lines.endFrame();
    m_linePixmaps.endFrame();
    m_countIn.endFrame();
}

void LivePainter::paintChords(QPainter& painter, const LiveFrame& frame, const QRectF& band) {
    const double dpr = painter.device()->devicePixelRatioF();
    painter.save();
    painter.setClipRect(band);
    // The position is summed from the shown sizes, so the row stays closed up while cards grow or
    // shrink. Cards out of view must still add their width, which is why the test below wraps the
    // drawing and doesn't leave the loop.
    double left = frame.chordRowLeft;
    for (std::size_t i = 0; i < frame.cards.size(); ++i) {
        const ShownCard& shown = frame.cards[i];
        const double s = shown.size;
        // The extra tenth of the size on either side leaves room for a card enlarged about its
        // centre, up to a scale of 1.2. In a band from 0 to 1000, a card of 100 at 1020 is still
        // drawn, as 1010 is within 1014, and one at 1030 is skipped.
        if (left + s * 1.1 >= band.left() - kShadowMargin && left - s * 0.1 <= band.right() + kShadowMargin) {
            const LiveChordCard& card = frame.scene->chords[i];
            const double scale = renderScale(shown.scale, card.scale);
            const QPixmap& pixmap =
                m_cards.get(CardKey{card.root, card.suffix, s, shown.fill, shown.text, scale, dpr}, [&] {
                    return renderElement(QSizeF(s, s), scale, dpr, [&](QPainter& p, const QRectF& face) {
                        paintCard(p, face, card, shown);
                    });
                });
            drawElement(painter, pixmap, QPointF(left + s / 2, band.top() + live::kCardTop + s / 2),
                        shown.scale / scale, shown.opacity);
        }
        left += s + live::kCardGap;
    }
    painter.restore();
}

void LivePainter::paintSections(QPainter& painter, const LiveFrame& frame, const QRectF& rail) {
    const LiveScene& scene = *frame.scene;
    const double dpr = painter.device()->devicePixelRatioF();
    const double pillWidth = scene.sizes.pillWidth;
    const double slot = SectionRail::slotFor(pillWidth);
    // At offset 0 the first pill is centred. In a view 1000 wide with pills of 200 and slots of
    // 210, an offset of 210 puts the first pill at 190 and the second at 400, the centred place.
    const double firstLeft = rail.left() + (scene.width - pillWidth) / 2 - frame.railOffset;
    const double middle = rail.center().y();
    const auto visible = [&](double left) {
        return left + slot + kShadowMargin >= rail.left() && left - kShadowMargin <= rail.right();
    };
    painter.save();
    painter.setClipRect(rail);
    // The connectors have a loop of their own so that they all lie beneath the pills; in a shared
    // loop a connector would be drawn over the pill before it.
    for (std::size_t i = 0; i < scene.connectors.size(); ++i) {
        const double left = firstLeft + static_cast<double>(i) * slot;
        if (visible(left)) {
            painter.fillRect(QRectF(left + pillWidth - kConnectorOverlap, middle - kConnectorHeight / 2,
                                    kConnectorWidth, kConnectorHeight),
                             QColor::fromRgba(scene.connectors[i]));
        }
    }
    for (std::size_t i = 0; i < frame.pills.size(); ++i) {
        const double left = firstLeft + static_cast<double>(i) * slot;
        if (!visible(left)) {
            continue;
        }
        const ShownPill& shown = frame.pills[i];
        const LiveSectionPill& pill = scene.sections[i];
        const double scale = renderScale(shown.scale, pill.scale);
        // The played share is in the key because it is painted into the pill, so a pill is
        // rendered again when its share changes.
        const PillKey key{pill.label,  pill.number.value_or(0),
                          shown.width, shown.height,
                          shown.fill,  shown.label,
                          pill.circle, pill.played,
                          scale,       dpr};
        const QPixmap& pixmap = m_pills.get(key, [&] {
            return renderElement(QSizeF(shown.width, shown.height), scale, dpr,
                                 [&](QPainter& p, const QRectF& face) { paintPill(p, face, pill, shown); });
        });
        // Centred in the pill's full width from the scene, so a pill whose shown width is still
        // changing grows or shrinks evenly about its middle.
        drawElement(painter, pixmap, QPointF(left + pillWidth / 2, middle), shown.scale / scale,
                    shown.opacity);
    }
    painter.restore();
}

void LivePainter::paintLines(QPainter& painter, const LiveFrame& frame, const QRectF& area) {
    const LiveScene& scene = *frame.scene;
    const double dpr = painter.device()->devicePixelRatioF();
    const double f = scene.sizes.font;
    const double box = scene.sizes.lineBox;
    const double textWidth = std::max(0.0, area.width() - 2 * kLinePadding);
    const QFont font = dsFont(f, 700, -0.018 * f);
    std::vector<QRectF> drawn;
    painter.save();
    painter.setClipRect(area);
    for (std::size_t i = 0; i < frame.lines.size(); ++i) {
        // The lines have boxes of equal height, so a line's place follows from its index alone and
        // lines out of view can be skipped without being laid out.
        const double top = area.top() + frame.lyricTop + static_cast<double>(i) * box;
        if (top + box < area.top() || top > area.bottom()) {
            continue;
        }
        const LiveLyricLine& line = scene.lines[i];
        const ShownLine& shown = frame.lines[i];
        // Layout and pixmap are cached apart: the layout depends only on text, font size and
        // width, so a new colour, scale or pixel ratio renders the line again without breaking it
        // into lines again.
        const TextBlock& block = m_lines.get(LineKey{line.text, f, textWidth},
                                             [&] { return layOut(line.text, font, textWidth, 2, 1.16 * f); });
        const double scale = renderScale(shown.scale, line.scale);
        const QPixmap& pixmap =
            m_linePixmaps.get(LinePixmapKey{line.text, f, textWidth, line.colour, scale, dpr},
                              [&] { return renderLine(block, line.colour, scale, dpr); });
        // The block is centred in the line's box and scaled about the box's middle.
        const QPointF boxMiddle(area.center().x(), top + box / 2);
        // The ink needn't be centred in its block, so its distance from the block's middle is kept
        // and scaled along. In a block of 1000 by 116 with the ink centred at (500, 60), the
        // distance is 2 down, or 1 at a scale of 0.5.
        const QPointF inkedMiddle =
            boxMiddle + (block.inked.center() - QPointF(block.width, block.height) / 2) * shown.scale;
        drawElement(painter, pixmap, inkedMiddle, shown.scale / scale, shown.opacity);
        const QSizeF inked = block.inked.size() * shown.scale;
        // The box as drawn, with its scale applied, tells fillFade where there is text to cover.
        drawn.emplace_back(inkedMiddle - QPointF(inked.width(), inked.height()) / 2, inked);
    }
    const double fade = scene.sizes.fade;
    // The fades come after the last line because they work by covering text, and before the
    // restore so that the clip still keeps them inside the lyrics area.
    fillFade(painter, QRectF(area.left(), area.top(), area.width(), fade), true, drawn);
    fillFade(painter, QRectF(area.left(), area.bottom() - fade, area.width(), fade), false, drawn);
    painter.restore();
}

// The caller must have checked that the scene has a count-in. The room is measured on every call,
// since it is needed to centre the pixmap even when the text isn't rendered again.
void LivePainter::paintCountIn(QPainter& painter, const LiveScene& scene, const QRectF& area) {
    const double dpr = painter.device()->devicePixelRatioF();
    const double size = scene.sizes.countIn;
    const QFont font = dsFont(size, 700, -0.04 * scene.sizes.card);
    const QFontMetricsF metrics(font);
    // A fifth of the font size is added to the width so that glyph edges aren't cut by the pixmap:
    // at size 200 that is 20 on either side.
    const QSizeF room(metrics.horizontalAdvance(*scene.countIn) + size * 0.2, metrics.height());
    const QPixmap& pixmap = m_countIn.get(CountInKey{*scene.countIn, size, dpr}, [&] {
        QPixmap text = transparentPixmap(room, dpr);
        QPainter textPainter(&text);
        beginSmooth(textPainter);
        textPainter.setFont(font);
        textPainter.setPen(QColor::fromRgba(live::kAmber));
        textPainter.drawText(QRectF(QPointF(0, 0), room), Qt::AlignCenter | Qt::TextSingleLine,
                             *scene.countIn);
        return text;
    });
    painter.save();
    painter.setClipRect(area);
    painter.drawPixmap(area.center() - QPointF(room.width(), room.height()) / 2, pixmap);
    painter.restore();
}

void LivePainter::paintEmpty(QPainter& painter, const QRectF& area) {
    constexpr double kSize = 18;
    constexpr double kLine = 1.6 * kSize;
    painter.save();
    painter.setClipRect(area);
    painter.setFont(dsFont(kSize));
    painter.setPen(QColor::fromRgba(live::kEmptyText));
    // The two lines, 28.8 high each, meet at the middle of the area, so the pair is centred as a
    // whole.
    const double top = area.center().y() - kLine;
    painter.drawText(QRectF(area.left(), top, area.width(), kLine), Qt::AlignCenter | Qt::TextSingleLine,
                     live::kEmptyTitle);
    painter.drawText(QRectF(area.left(), top + kLine, area.width(), kLine),
                     Qt::AlignCenter | Qt::TextSingleLine, live::kEmptyHint);
    painter.restore();
}

// Needs a scene with a progress value. In a view 1028 wide the bar is 1000 wide, and a progress of
// 0.3 fills 300 of it. The clip rounds the start of the filled part to match the track, and at 0
// only the track is drawn.
void LivePainter::paintProgress(QPainter& painter, const LiveScene& scene) {
    const double height = scene.progressHeight;
    const QRectF bar(kEdge, scene.height - kEdge - height, std::max(0.0, scene.width - 2 * kEdge), height);
    QPainterPath shape;
    shape.addRoundedRect(bar, height / 2, height / 2);
    painter.fillPath(shape, QColor::fromRgba(live::kProgressTrack));
    if (*scene.progress > 0) {
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(bar.left(), bar.top(), bar.width() * *scene.progress, height),
                         QColor::fromRgba(live::kAmber));
        painter.restore();
    }
}

void LivePainter::paintTitle(QPainter& painter, const LiveScene& scene) {
    constexpr double kLeft = 24;
    constexpr double kTop = 18;
    constexpr double kRoomForLeave = 80; // keeps the title off the leave button
    const QFont font = dsFont(12);
    const QFontMetricsF metrics(font);
    // The leave button takes up 54 at the right, its size of 36 and its distance of 18, so the
    // title ends at least 26 before it. A longer title gets an ellipsis, and in a very narrow view
    // the width stops at 0.
    const double width = std::max(0.0, scene.width - kLeft - kRoomForLeave);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(kTitleGrey));
    painter.drawText(QRectF(kLeft, kTop, width, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(scene.title, Qt::ElideRight, width));
}

} // namespace vensara
