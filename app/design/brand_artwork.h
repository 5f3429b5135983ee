// The brand mark's artwork from the assets folder: an SVG drawn at any size on Linux, pictures drawn at fixed
// sizes at build time on Windows.
#pragma once

#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include <memory>

namespace vensara {

class BrandArtwork {
public:
    BrandArtwork();
    ~BrandArtwork();
    BrandArtwork(const BrandArtwork&) = delete;
    BrandArtwork& operator=(const BrandArtwork&) = delete;

    // Whether the assets folder's file could be read.
    bool isValid() const;
    // The artwork's own size, in logical pixels.
    QSizeF defaultSize() const;
    // `pixelRatio` is the painted device's, which picks the picture drawn for it.
    void render(QPainter& painter, const QRectF& target, double pixelRatio) const;

private:
    struct Source;
    std::unique_ptr<Source> m_source;
};

} // namespace vensara
