// Painting helpers shared by the elements: blurred shadows and glows, cached, and the shadow that falls
// outside a widget's own rectangle as it does on the screens.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMarginsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace vensara {

// The Gaussian sigma of a shadow's blur radius, as shadows have it.
double dsBlurSigma(double blurRadius);

// Paints a path filled with the colour and blurred by a Gaussian of sigma (logical pixels), moved by the
// offset.
void dsPaintBlurredPath(QPainter& painter, const QPainterPath& path, const QColor& colour, double sigma,
                        QPointF offset = {});
// What of a rectangle's shadow to paint: all of it, or only what a caster filling the rectangle leaves in
// view. The middle left out lies inside the rectangle by the blur's reach and the corner, more than a drop
// moves it.
enum class DsShadowPart { whole, aroundCaster };

// The same for a rounded rectangle, from one small cached shadow of its look stretched to the size; the
// stretched shadow is cached too.
void dsPaintShadowRect(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour,
                       double sigma, QPointF offset = {}, DsShadowPart part = DsShadowPart::whole);

// The face of a card: the dark top-to-bottom gradient inside a one-pixel outline, with rounded corners.
void dsPaintCardFace(QPainter& painter, const QRectF& rect, double cornerRadius);

// An icon drawn by `paint` on a transparent square of the side, antialiased.
QIcon dsPaintedIcon(int side, const std::function<void(QPainter&)>& paint);

// The icon at the size (logical pixels) and pixel ratio, every pixel it covers in the colour.
QPixmap dsTintedIcon(const QIcon& icon, int size, const QColor& colour, double dpr);

// Repaints a pixmap only when what it shows changes; the elements draw through one, so that a frame in which
// nothing changed costs one pixmap draw per element.
class DsPixmapCache {
public:
    // Whether the pixmap must be drawn again for this size and pixel ratio; clears the pixmap when so.
    bool stale(QSize size, double dpr);
    void invalidate() { m_valid = false; }
    QPixmap& pixmap() { return m_pixmap; }

private:
    QPixmap m_pixmap;
    QSize m_size;
    double m_dpr = 0;
    bool m_valid = false;
};

// Paints a widget through its cache: paint(QPainter&) draws in the widget's logical coordinates when the
// cache is stale.
template <typename Paint> void dsPaintCached(QWidget& widget, DsPixmapCache& cache, Paint paint) {
    const double dpr = widget.devicePixelRatioF();
    if (cache.stale(widget.size(), dpr)) {
        QPainter painter(&cache.pixmap());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint(painter);
    }
    QPainter painter(&widget);
    painter.drawPixmap(0, 0, cache.pixmap());
}

// A rounded-rectangle shadow (or glow) under a widget, the caster. It is a sibling stacked just below the
// caster and grown by the blur, so that it falls outside the caster's rectangle as a shadow does; it follows
// the caster's place, visibility and parent, and goes when the caster goes.
class DsShadow : public QWidget {
    Q_OBJECT
public:
    explicit DsShadow(QWidget* caster);

    // The shape: the caster's rectangle less the insets, with rounded corners.
    void setShape(const QMarginsF& insets, double cornerRadius);
    void setShadow(const QColor& colour, double offsetY, double sigma);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF shapeInCaster() const;
    void follow();

    QPointer<QWidget> m_caster;
    QMarginsF m_insets;
    double m_cornerRadius = 0;
    QColor m_colour = Qt::transparent;
    double m_offsetY = 0;
    double m_sigma = 0;
    DsPixmapCache m_cache;
};

} // namespace vensara
