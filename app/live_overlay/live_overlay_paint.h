// Paints one frame of the stage view. Cards, pills and text layouts are kept from one frame to the next while
// they are drawn, so that a frame in which only positions, scales and opacities move redraws none of them.
#pragma once

#include "live_overlay_motion.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

#include <map>
#include <tuple>
#include <vector>

namespace vensara {

// The parts of the main column for a width and height.
struct LiveColumn {
    QRectF chordBand;
    QRectF rail;
    QRectF lyrics;
};
LiveColumn liveColumn(const LiveScene& scene);

// Keeps what was used in the previous frame and forgets the rest, so that memory follows what is shown.
template <typename Key, typename Value> class FrameCache {
public:
    template <typename Make> const Value& get(const Key& key, Make make) {
        if (auto found = m_now.find(key); found != m_now.end()) {
            return found->second;
        }
        if (auto found = m_before.find(key); found != m_before.end()) {
            return m_now.emplace(key, std::move(found->second)).first->second;
        }
        return m_now.emplace(key, make()).first->second;
    }
    void endFrame() {
        m_before = std::move(m_now);
        m_now.clear();
    }

private:
    std::map<Key, Value> m_now;
    std::map<Key, Value> m_before;
};

// Lines of text laid out once: at most a number of lines, the last cut with an ellipsis, centred in a width.
struct TextBlock {
    QList<QGlyphRun> runs;
    double width = 0;
    double height = 0;
    QRectF inked; // where the lines lie, with room for glyphs reaching past their advance
};

class LivePainter {
public:
    // Paints the frame over the whole rectangle of the scene's width and height.
    void paint(QPainter& painter, const LiveFrame& frame);

private:
    void paintChords(QPainter& painter, const LiveFrame& frame, const QRectF& band);
    void paintSections(QPainter& painter, const LiveFrame& frame, const QRectF& rail);
    void paintLines(QPainter& painter, const LiveFrame& frame, const QRectF& area);
    void paintCountIn(QPainter& painter, const LiveScene& scene, const QRectF& area);
    static void paintEmpty(QPainter& painter, const QRectF& area);
    static void paintProgress(QPainter& painter, const LiveScene& scene);
    static void paintTitle(QPainter& painter, const LiveScene& scene);

    // Keys hold what the pixmap shows, the scale it was made at and the pixel ratio.
    using CardKey = std::tuple<QString, QString, double, QRgb, QRgb, double, double>;
    using PillKey = std::tuple<QString, int, double, double, QRgb, QRgb, QRgb, double, double, double>;
    using LineKey = std::tuple<QString, double, double>;
    using LinePixmapKey = std::tuple<QString, double, double, QRgb, double, double>;
    using CountInKey = std::tuple<QString, double, double>;
    FrameCache<CardKey, QPixmap> m_cards;
    FrameCache<PillKey, QPixmap> m_pills;
    FrameCache<LineKey, TextBlock> m_lines;
    FrameCache<LinePixmapKey, QPixmap> m_linePixmaps;
    FrameCache<CountInKey, QPixmap> m_countIn;
};

} // namespace vensara
