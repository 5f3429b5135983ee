/*
 * Draws the brand mark through a QSvgRenderer, which loads the file at construction, so
 * installDsTheme must have set the assets folder before; the pixel ratio plays no part here.
 */
#include "brand_artwork.h"

#include "design_theme.h"

#include <QSvgRenderer>

namespace vensara {

struct BrandArtwork::Source {
    QSvgRenderer renderer{dsAssetPath(ds::kBrandMarkKey)};
};

BrandArtwork::BrandArtwork()
    : m_source(std::make_unique<Source>()) {}

BrandArtwork::~BrandArtwork() = default;

bool BrandArtwork::isValid() const {
    return m_source->renderer.isValid();
}

QSizeF BrandArtwork::defaultSize() const {
    return m_source->renderer.defaultSize();
}

void BrandArtwork::render(QPainter& painter, const QRectF& target, double) const {
    m_source->renderer.render(&painter, target);
}

} // namespace vensara
