#include "ds_paint.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vensara {

namespace {

// Three box blurs in a row approximate a Gaussian; these are their radii for a sigma.
std::array<int, 3> boxRadii(double sigma) {
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double m =
        std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i) {
        radii[static_cast<std::size_t>(i)] = ((i < m ? lower : upper) - 1) / 2;
    }
    return radii;
}

// One box blur of radius r over `count` lines of `length` values, `step` apart within a line and `stride`
// apart between lines.
void boxPass(const float* in, float* out, int count, int length, std::ptrdiff_t step, std::ptrdiff_t stride,
             int r) {
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int line = 0; line < count; ++line) {
        const float* src = in + line * stride;
        float* dst = out + line * stride;
        float sum = 0;
        for (int i = 0; i <= std::min(r, length - 1); ++i) {
            sum += src[i * step];
        }
        for (int i = 0; i < length; ++i) {
            dst[i * step] = sum * scale;
            if (i - r >= 0) {
                sum -= src[(i - r) * step];
            }
            if (i + r + 1 < length) {
                sum += src[(i + r + 1) * step];
            }
        }
    }
}

// The path's coverage, blurred and filled with the colour, with the device-pixel origin of the image in the
// painter's logical coordinates.
QImage blurredShape(const QPainterPath& path, const QColor& colour, double sigma, double dpr,
                    QPointF* origin) {
    const QRectF bounds = path.boundingRect();
    const int margin = static_cast<int>(std::ceil(3 * sigma * dpr)) + 2;
    const int width = static_cast<int>(std::ceil(bounds.width() * dpr)) + 2 * margin;
    const int height = static_cast<int>(std::ceil(bounds.height() * dpr)) + 2 * margin;
    *origin = bounds.topLeft() - QPointF(margin, margin) / dpr;
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.translate(-*origin);
        painter.fillPath(path, Qt::black);
    }
    std::vector<float> a(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            a[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                line[x];
        }
    }
    if (sigma > 0) {
        std::vector<float> b(a.size());
        for (const int r : boxRadii(sigma * dpr)) {
            boxPass(a.data(), b.data(), height, width, 1, width, r);
            boxPass(b.data(), a.data(), width, height, width, 1, r);
        }
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    const QRgb rgba = colour.rgba();
    const float alpha = static_cast<float>(qAlpha(rgba)) / 255.0f;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float coverage =
                std::clamp(a[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)] /
                               255.0f,
                           0.0f, 1.0f) *
                alpha;
            const auto channel = [coverage](int value) {
                return static_cast<int>(std::lround(static_cast<float>(value) * coverage));
            };
            line[x] = qRgba(channel(qRed(rgba)), channel(qGreen(rgba)), channel(qBlue(rgba)),
                            static_cast<int>(std::lround(255.0f * coverage)));
        }
    }
    result.setDevicePixelRatio(dpr);
    return result;
}

// Where a piece of a stretched shadow comes from and goes to along one axis, in device pixels.
struct PatchSpan {
    int from;
    int length;
    int to;
    int toLength;
};

// One axis of a shadow's patch in three: up to the middle line, the middle line stretched by the pixels taken
// out there, and the rest.
std::array<PatchSpan, 3> patchSpans(int length, int middle, int stretch) {
    const int split = std::min(middle, length - 1);
    const int rest = length - split - 1;
    return {
        {{0, split, 0, split}, {split, 1, split, 1 + stretch}, {split + 1, rest, split + 1 + stretch, rest}}};
}

double deviceRatio(const QPainter& painter) {
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

double dsBlurSigma(double blurRadius) {
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

void dsPaintCardFace(QPainter& painter, const QRectF& rect, double cornerRadius) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0xFF2B3035));
    fill.setColorAt(1, QColor(0xFF1D2125));
    painter.setPen(QPen(QColor(0xFF0B0D0F), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
}

QIcon dsPaintedIcon(int side, const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter);
    painter.end();
    return QIcon(pixmap);
}

QPixmap dsTintedIcon(const QIcon& icon, int size, const QColor& colour, double dpr) {
    QPixmap pixmap = icon.pixmap(QSize(size, size), dpr);
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), colour);
    return pixmap;
}

void dsPaintBlurredPath(QPainter& painter, const QPainterPath& path, const QColor& colour, double sigma,
                        QPointF offset) {
    if (colour.alpha() == 0 || path.isEmpty()) {
        return;
    }
    QPointF origin;
    const QImage image = blurredShape(path, colour, sigma, deviceRatio(painter), &origin);
    painter.drawImage(origin + offset, image);
}

// Beyond its rounded corners a rectangle's blurred shadow is the same in every column (and row) that the blur
// does not carry a corner into, so one cached shadow of a small rectangle serves every size: its middle
// column and row are stretched to the size asked for, and nothing the size of the rectangle is blurred. The
// stretched picture is kept for its size, so that a paint is one pixmap drawn.
void dsPaintShadowRect(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour,
                       double sigma, QPointF offset, DsShadowPart part) {
    if (colour.alpha() == 0 || rect.isEmpty()) {
        return;
    }
    const double dpr = deviceRatio(painter);
    // In device pixels, as blurredShape lays them out: the margin around the shape, how far the blur carries
    // and how far a corner reaches in.
    const int margin = static_cast<int>(std::ceil(3 * sigma * dpr)) + 2;
    int reach = 0;
    if (sigma > 0) {
        for (const int r : boxRadii(sigma * dpr)) {
            reach += r;
        }
    }
    const int core = static_cast<int>(std::ceil(cornerRadius * dpr)) + reach;
    // The device columns and rows taken out of the middle; whole pixels, so that the far edges keep their
    // place within a pixel.
    const auto removed = [core](double length) {
        return std::max(0, static_cast<int>(std::floor(length - (2 * core + 1))));
    };
    const int columns = removed(rect.width() * dpr);
    const int rows = removed(rect.height() * dpr);
    const QSizeF patchShape(rect.width() - columns / dpr, rect.height() - rows / dpr);

    const QString key = QStringLiteral("vensara-shadow:%1:%2:%3:%4:%5:%6")
                            .arg(patchShape.width())
                            .arg(patchShape.height())
                            .arg(cornerRadius)
                            .arg(colour.rgba(), 0, 16)
                            .arg(sigma)
                            .arg(dpr);
    QPixmap patch;
    if (!QPixmapCache::find(key, &patch)) {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), patchShape), cornerRadius, cornerRadius);
        QPointF origin;
        patch = QPixmap::fromImage(blurredShape(path, colour, sigma, dpr, &origin));
        QPixmapCache::insert(key, patch);
    }

    // The pieces laid out once for each size, and the picture they make drawn as one from then on.
    // The middle piece is inside the rectangle only when stretched both ways.
    const bool skipMiddle = part == DsShadowPart::aroundCaster && columns > 0 && rows > 0;
    const QString wholeKey = key + QStringLiteral(":%1:%2:%3").arg(columns).arg(rows).arg(skipMiddle);
    QPixmap whole;
    if (!QPixmapCache::find(wholeKey, &whole)) {
        whole = QPixmap(patch.width() + columns, patch.height() + rows);
        whole.fill(Qt::transparent);
        {
            QPainter assembly(&whole);
            const auto across = patchSpans(patch.width(), margin + core, columns);
            const auto down = patchSpans(patch.height(), margin + core, rows);
            for (const PatchSpan& row : down) {
                for (const PatchSpan& column : across) {
                    const bool middle = &row == &down[1] && &column == &across[1];
                    if (row.length > 0 && column.length > 0 && !(middle && skipMiddle)) {
                        assembly.drawPixmap(QRect(column.to, row.to, column.toLength, row.toLength), patch,
                                            QRect(column.from, row.from, column.length, row.length));
                    }
                }
            }
        }
        whole.setDevicePixelRatio(dpr);
        QPixmapCache::insert(wholeKey, whole);
    }

    // At a whole device pixel from where the whole shadow would start, as the pieces were laid out.
    const QTransform toDevice = painter.deviceTransform();
    const QPointF start = toDevice.map(rect.topLeft() + offset - QPointF(margin, margin) / dpr);
    const QPointF origin(qRound(start.x()), qRound(start.y()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(toDevice.inverted().map(origin), whole);
    painter.restore();
}

bool DsPixmapCache::stale(QSize size, double dpr) {
    if (m_valid && size == m_size && dpr == m_dpr) {
        return false;
    }
    m_size = size;
    m_dpr = dpr;
    m_valid = true;
    m_pixmap = QPixmap(size * dpr);
    m_pixmap.setDevicePixelRatio(dpr);
    m_pixmap.fill(Qt::transparent);
    return true;
}

DsShadow::DsShadow(QWidget* caster)
    : m_caster(caster) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    caster->installEventFilter(this);
    connect(caster, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

void DsShadow::setShape(const QMarginsF& insets, double cornerRadius) {
    m_insets = insets;
    m_cornerRadius = cornerRadius;
    follow();
}

void DsShadow::setShadow(const QColor& colour, double offsetY, double sigma) {
    if (colour == m_colour && offsetY == m_offsetY && sigma == m_sigma) {
        return;
    }
    m_colour = colour;
    m_offsetY = offsetY;
    m_sigma = sigma;
    follow();
    update();
}

QRectF DsShadow::shapeInCaster() const {
    return m_caster != nullptr ? QRectF(m_caster->rect()) - m_insets : QRectF();
}

void DsShadow::follow() {
    m_cache.invalidate();
    QWidget* caster = m_caster;
    if (caster == nullptr || caster->parentWidget() == nullptr) {
        // A caster without a parent is a window of its own: there is nothing beside it to fall on.
        if (parentWidget() != nullptr) {
            setParent(nullptr);
        }
        hide();
        return;
    }
    if (parentWidget() != caster->parentWidget()) {
        setParent(caster->parentWidget());
    }
    const double reach = std::ceil(3 * m_sigma) + 2;
    const QRectF shape = shapeInCaster().translated(caster->pos()).translated(0, m_offsetY);
    setGeometry(shape.adjusted(-reach, -reach, reach, reach).toAlignedRect());
    stackUnder(caster);
    setVisible(caster->isVisibleTo(caster->parentWidget()) && m_colour.alpha() > 0);
}

bool DsShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_caster) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // Also a caster shown or hidden before its window was ever shown, which sends no Show or Hide.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DsShadow::paintEvent(QPaintEvent*) {
    if (m_caster == nullptr) {
        return;
    }
    // Drawn from the shadow's own picture: a paint then costs one pixmap, without looking the shared one up.
    dsPaintCached(*this, m_cache, [this](QPainter& painter) {
        dsPaintShadowRect(painter, shapeInCaster().translated(m_caster->pos() - pos()), m_cornerRadius,
                          m_colour, m_sigma, QPointF(0, m_offsetY));
    });
}

} // namespace vensara
