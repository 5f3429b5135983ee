/*
 * Draws the small displays: a lamp, a two-part LCD, the brand mark and a knob. The widgets have
 * fixed sizes and paint through dsPaintCached(), each with its own cache. A setter that really
 * changes something must therefore invalidate the cache before calling update(), and one that
 * changes nothing returns without a repaint. Glows and drop shadows around the lamp and the knob
 * belong to separate DsShadow objects, not to the cached face. The knob's drawing is a free
 * function that works on any painter.
 */
#include "ds_displays.h"

#include "brand_artwork.h"
#include "ds_paint.h"
#include "knob_geometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vensara {

namespace {

QFont lcdMainFont() {
    QFont font = dsSegmentFont(18);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.72);
    return font;
}

QFont lcdSmallFont() {
    return dsMonoFont(11);
}

constexpr double kLcdPaddingX = 9;
constexpr double kLcdGap = 8;

// Only shrinks: 200 of natural width in 150 gives 0.75, while 100 in 150 stays at 1. The check for
// a positive width avoids dividing by zero when the available width is negative and the text
// empty.
double fitScale(double available, double natural) {
    return natural > available && natural > 0 ? available / natural : 1.0;
}

} // namespace

DsLed::DsLed(QColor colour, bool lit, int size, QWidget* parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
    , m_lit(lit)
    , m_glow(new DsShadow(this)) {
    setFixedSize(size, size);
    // Half the side as corner radius makes the glow a circle like the lamp; dividing by 2.0 keeps
    // the half pixel of odd sizes.
    m_glow->setShape({}, size / 2.0);
    applyGlow();
}

void DsLed::setLit(bool lit) {
    if (lit != m_lit) {
        m_lit = lit;
        applyGlow();
        m_cache.invalidate();
        update();
    }
}

void DsLed::setColour(const QColor& colour) {
    if (colour != m_colour) {
        m_colour = colour;
        applyGlow();
        m_cache.invalidate();
        update();
    }
}

// Must follow each change of m_lit or m_colour, since the glow is not part of the cached picture.
// An unlit lamp keeps its shadow object at zero opacity, and any alpha in m_colour is replaced.
void DsLed::applyGlow() {
    if (m_glow == nullptr) {
        return;
    }
    QColor glow = m_colour;
    glow.setAlphaF(m_lit ? 0.68f : 0.0f);
    m_glow->setShadow(glow, 0, dsBlurSigma(8));
}

void DsLed::paintEvent(QPaintEvent*) {
    dsPaintCached(*this, m_cache, [this](QPainter& painter) {
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_lit ? dsMix(m_colour, Qt::black, 0.72) : QColor(0xFF0A0B0D), 1));
        painter.setBrush(m_lit ? m_colour : QColor(0xFF202226));
        painter.drawEllipse(circle);
    });
}

DsLcd::DsLcd(QString main, QString upper, QString lower, QWidget* parent)
    : QWidget(parent)
    , m_main(std::move(main))
    , m_upper(std::move(upper))
    , m_lower(std::move(lower)) {
    setFixedSize(kWidth, kHeight);
}

void DsLcd::setTexts(const QString& main, const QString& upper, const QString& lower) {
    // All three texts are compared together because they share one picture, and the small ones
    // also affect the scale of the digits.
    if (main == m_main && upper == m_upper && lower == m_lower) {
        return;
    }
    m_main = main;
    m_upper = upper;
    m_lower = lower;
    m_cache.invalidate();
    update();
}

// The unscaled width of the wider small text; both lines are drawn at one scale, so the wider
// decides for the two.
double DsLcd::smallWidth() const {
    const QFontMetricsF metrics(lcdSmallFont());
    return std::max(metrics.horizontalAdvance(m_upper), metrics.horizontalAdvance(m_lower));
}

// The small texts may claim at most half of the inner width. With 200 inside, small texts of 60
// leave 140 for the digits, and small texts of 130 count as 100 and leave 100. The ghost text is
// measured too, so the unlit segments fit as well and a shorter reading does not alter the scale.
double DsLcd::mainScale() const {
    const QFontMetricsF metrics(lcdMainFont());
    const double natural = std::max(metrics.horizontalAdvance(m_main), metrics.horizontalAdvance(kGhostText));
    const double inner = width() - 2 * kLcdPaddingX - kLcdGap;
    return fitScale(inner - std::min(smallWidth(), inner / 2), natural);
}

// Shrinks the small texts to the half that mainScale() reserves for them: 130 wide in 100 gives
// about 0.77. Both methods must use the same padding and gap, or the two sides would overlap.
double DsLcd::smallScale() const {
    return fitScale((width() - 2 * kLcdPaddingX - kLcdGap) / 2, smallWidth());
}

void DsLcd::paintEvent(QPaintEvent*) {
    dsPaintCached(*this, m_cache, [this](QPainter& painter) { paintFace(painter); });
}

void DsLcd::paintFace(QPainter& painter) const {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient green(box.topLeft(), box.bottomLeft());
    green.setColorAt(0, QColor(0xFF11180E));
    green.setColorAt(1, QColor(0xFF162113));
    painter.setPen(QPen(QColor(0xFF050805), 1));
    painter.setBrush(green);
    painter.drawRoundedRect(box, 6, 6);

    const double half = (width() - 2 * kLcdPaddingX - kLcdGap) / 2;
    const double smallSide = std::min(smallWidth(), half);
    // The digits over their unlit segments, scaled alike.
    const QFont mainFont = lcdMainFont();
    const QFontMetricsF mainMetrics(mainFont);
    const double mainScale = this->mainScale();
    painter.save();
    // The origin moves to the left padding on the middle line before scaling, so shrinking keeps
    // the digits at that edge and vertically centred.
    painter.translate(kLcdPaddingX, height() / 2.0);
    painter.scale(mainScale, mainScale);
    // Text paths start at the baseline. With an ascent of 16 and a descent of 4 it lies 6 below
    // the middle, so the text reaches from -10 to 10.
    const double baseline = (mainMetrics.ascent() - mainMetrics.descent()) / 2;
    QPainterPath ghost;
    ghost.addText(0, baseline, mainFont, kGhostText);
    painter.fillPath(ghost, dsWithOpacity(0xFFA9FF83, 0.09));
    QPainterPath digits;
    digits.addText(0, baseline, mainFont, m_main);
    // The blurred glow goes under the solid digits, which keeps their edges sharp.
    dsPaintBlurredPath(painter, digits, dsWithOpacity(0xFF9AFF7E, 0.24), dsBlurSigma(7));
    painter.fillPath(digits, QColor(0xFFA9FF83));
    painter.restore();

    // The two small texts, right-aligned one above the other.
    const QFont smallFont = lcdSmallFont();
    const QFontMetricsF smallMetrics(smallFont);
    const double smallScale = this->smallScale();
    painter.save();
    // Here the origin is the right padding edge, so the scaled texts shrink towards the right and
    // stay aligned.
    painter.translate(width() - kLcdPaddingX, height() / 2.0);
    painter.scale(smallScale, smallScale);
    painter.setFont(smallFont);
    painter.setPen(QColor(0xFFFFE085));
    const double lineHeight = smallMetrics.height();
    // The painter is already scaled, so the width is divided by the scale to come out right on
    // screen: 100 at a scale of 0.8 needs 125 units. The upper line ends at the middle and the
    // lower one begins there.
    const QRectF upperLine(-smallSide / smallScale, -lineHeight, smallSide / smallScale, lineHeight);
    painter.drawText(upperLine, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_upper);
    painter.drawText(upperLine.translated(0, lineHeight),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_lower);
    painter.restore();
}

DsMark::DsMark(int size, QWidget* parent)
    : QWidget(parent)
    , m_artwork(std::make_unique<BrandArtwork>()) {
    setFixedSize(size, size);
}

// Defined here, where BrandArtwork is a complete type, as std::unique_ptr needs in order to delete
// it.
DsMark::~DsMark() = default;

bool DsMark::isLoaded() const {
    return m_artwork->isValid();
}

void DsMark::paintEvent(QPaintEvent*) {
    dsPaintCached(*this, m_cache, [this](QPainter& painter) {
        if (!m_artwork->isValid()) {
            return;
        }
        QSizeF artwork = m_artwork->defaultSize();
        // Fits the artwork without distortion, and the target rectangle centres it: artwork of 200
        // by 100 in a mark of 40 becomes 40 by 20 and starts 10 down.
        artwork.scale(size(), Qt::KeepAspectRatio);
        const QRectF target((width() - artwork.width()) / 2, (height() - artwork.height()) / 2,
                            artwork.width(), artwork.height());
        m_artwork->render(painter, target, devicePixelRatioF());
    });
}

// Paints from back to front: body, rim, cap, highlight, needle. The rectangle must be square,
// since the size comes from its width alone. Positions and radii follow that size, but the pen
// widths and the needle's glow are fixed.
void paintKnobFace(QPainter& painter, const QRectF& square, double value, const QColor& needle) {
    const double s = square.width();
    const double r = s / 2;
    const QPointF c = square.center();
    const KnobFaceGeometry geometry = knobFaceGeometry(r);
    painter.setPen(Qt::NoPen);

    // The gradient's centre sits 5% of the side below the knob's centre, so the upper edge turns
    // darker than the lower. Inside the first stop the colour is flat: for a side of 40, up to 7.6
    // from that centre.
    QRadialGradient body(c + QPointF(0, 0.05 * s), r);
    body.setColorAt(0.38, QColor(0xFF3E444A));
    body.setColorAt(0.68, QColor(0xFF1B1F23));
    body.setColorAt(1.0, QColor(0xFF090A0C));
    painter.setBrush(body);
    painter.drawEllipse(c, r, r);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xFF090A0C), 1));
    // Half a pixel less than the body, so the one-pixel outline stays within it.
    painter.drawEllipse(c, r - 0.5, r - 0.5);

    const double cap = geometry.capRadius;
    QLinearGradient capFace(c - QPointF(cap, cap), c + QPointF(cap, cap));
    capFace.setColorAt(0, QColor(0xFF6B7279));
    capFace.setColorAt(0.48, QColor(0xFF2C3136));
    capFace.setColorAt(1, QColor(0xFF171A1E));
    painter.setPen(Qt::NoPen);
    painter.setBrush(capFace);
    painter.drawEllipse(c, cap, cap);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dsWithOpacity(0xFFFFFFFF, 0.08), 1));
    painter.drawEllipse(c, cap - 0.5, cap - 0.5);

    const QPointF highlightCentre = square.topLeft() + QPointF(0.35 * s, 0.28 * s);
    QRadialGradient highlight(highlightCentre, 0.32 * r);
    highlight.setColorAt(0, dsWithOpacity(0xFFFFFFFF, 0.24));
    highlight.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight);
    painter.drawEllipse(highlightCentre, 0.32 * r, 0.32 * r);

    // The angle arrives in degrees and is converted for cos and sin. As y grows downwards, 0
    // points right and 90 straight down, so larger angles turn clockwise.
    const double angle = knobNeedleAngle(value) * std::numbers::pi / 180;
    const QPointF direction(std::cos(angle), std::sin(angle));
    QPainterPath line;
    line.moveTo(c + direction * geometry.needleInner);
    line.lineTo(c + direction * geometry.needleOuter);
    // A bare line has no area to fill, so it is first widened into a shape 4 across with round
    // ends; that shape is blurred beneath the needle.
    QPainterPathStroker glowStroke;
    glowStroke.setWidth(4);
    glowStroke.setCapStyle(Qt::RoundCap);
    QColor glow = needle;
    glow.setAlphaF(0.48f);
    dsPaintBlurredPath(painter, glowStroke.createStroke(line), glow, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(needle, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(line);
}

DsKnobFace::DsKnobFace(double value, int size, QColor needle, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_needle(std::move(needle)) {
    setFixedSize(size, size);
    auto* shadow = new DsShadow(this);
    shadow->setShape({}, size / 2.0);
    shadow->setShadow(dsWithOpacity(0xFF000000, 0.55), 5, 4);
}

void DsKnobFace::setValue(double value) {
    // Compared exactly, so even a tiny change of value repaints the face.
    if (value != m_value) {
        m_value = value;
        m_cache.invalidate();
        update();
    }
}

void DsKnobFace::paintEvent(QPaintEvent*) {
    dsPaintCached(*this, m_cache,
                  [this](QPainter& painter) { paintKnobFace(painter, QRectF(rect()), m_value, m_needle); });
}

} // namespace vensara
