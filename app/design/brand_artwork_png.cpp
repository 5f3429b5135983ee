/*
 * Draws the brand mark from two pictures, both loaded when the object is made, so installDsTheme
 * must have set the assets folder before.
 */
#include "brand_artwork.h"

#include "design_theme.h"

#include <QImage>

namespace vensara {

struct BrandArtwork::Source {
    QImage single{dsAssetPath(ds::kBrandMarkKey)};
    // QString::replace changes its string in place, so it works on a copy of the shared key.
    QImage doubled{
        dsAssetPath(QString(ds::kBrandMarkKey).replace(QStringLiteral(".png"), QStringLiteral("@2x.png")))};
};

BrandArtwork::BrandArtwork()
    : m_source(std::make_unique<Source>()) {}

BrandArtwork::~BrandArtwork() = default;

bool BrandArtwork::isValid() const {
    // Both are needed, as render may pick either.
    return !m_source->single.isNull() && !m_source->doubled.isNull();
}

QSizeF BrandArtwork::defaultSize() const {
    return m_source->single.size();
}

void BrandArtwork::render(QPainter& painter, const QRectF& target, double pixelRatio) const {
    const QImage& picture = pixelRatio > 1 ? m_source->doubled : m_source->single;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.restore();
}

} // namespace vensara
