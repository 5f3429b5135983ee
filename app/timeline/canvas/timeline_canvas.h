// The timeline canvas: the editing surface of one open song. It holds no song data: the page hands it one
// arguments value on every rebuild and hears of every change through the callbacks in it. The canvas keeps
// view state only (zoom, scroll offsets, the gesture under way).
#pragma once

#include "canvas_geometry.h"
#include "canvas_gestures.h"
#include "canvas_scene.h"
#include "lane_header_rows.h"
#include "playhead_follow.h"
#include "timeline_canvas_args.h"
#include "timeline_painters.h"
#include "zoom_model.h"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollBar;

namespace vensara {

class DsIconButton;

class TimelineCanvas : public QWidget {
public:
    explicit TimelineCanvas(TimelineCanvasArgs args, QWidget* parent = nullptr);
    ~TimelineCanvas() override;

    // A rebuild by the page: new arguments, the same view state.
    void setArguments(TimelineCanvasArgs args);
    const TimelineCanvasArgs& arguments() const { return m_args; }

    // The page's zoom, clamped to 100 … 3200 %, about the view's centre.
    void setZoomPercent(int percent);
    // Multiplies the zoom about a viewport x (the centre when none) and reports the new percent.
    void changeZoom(double factor, std::optional<double> viewportX = std::nullopt);

    double zoom() const { return m_zoom.zoom(); }
    const CanvasGeometry& geometry() const { return m_geometry; }
    double contentWidth() const { return m_geometry.baseWidth * m_zoom.zoom(); }
    const LaneLayout& laneLayout() const { return *m_layout; }
    const CanvasScene& scene() const { return *m_scene; }
    double horizontalOffset() const { return m_lanesH; }
    double headerOffset() const { return m_headerH; }
    double verticalOffset() const { return m_lanesV; }
    double maxHorizontalOffset() const;
    double maxVerticalOffset() const;
    bool shiftHeld() const { return m_shiftHeld; }
    bool panning() const { return m_follow.panning; }
    bool scrollbarDragging() const { return m_follow.scrollbarDragging; }
    bool following() const { return m_args.followPlayhead && m_args.playing; }
    double xOf(Ms t) const;
    Ms timeAt(double contentX) const;

    QWidget* headerBox() const;
    QWidget* lanesBox() const;
    QWidget* horizontalBar() const;
    QScrollBar* verticalBar() const { return m_verticalBar; }
    LaneHeaderRows* laneHeaders() const { return m_laneHeaders; }
    // The pointer's gestures on the content boxes, and the view state of the one under way.
    CanvasGestures& gestures() { return *m_gestures; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class ContentBox;
    class ScrollBarStrip;
    class ShiftWatcher;
    friend class CanvasGestures;
    friend class ContentBox;
    friend class ScrollBarStrip;
    friend class ShiftWatcher;

    void rebuild();
    // Repaints the playhead where it was and where it is, from the scene built before.
    void movePlayhead(Ms from);
    CueMarkInputs markInputs() const;
    void layOutChildren();
    TimelinePainter timelinePainter(bool header) const;
    double laneContentHeight() const;
    double laneAreaHeight() const;
    bool horizontalOverflow() const;

    void jumpHorizontally(double offset);
    void scrollVertically(double offset);
    void syncHeader();
    void recentre();
    void centreOnPlayhead();
    // Lays out a zoom change, reports its percent and applies its scroll after the next frame.
    void zoomChanged(const std::optional<ZoomModel::Change>& change);
    void applyZoomScroll(int generation);
    void scrollGesture(bool dragging);
    void setShiftHeld(bool held);

    void wheelOnContent(QWheelEvent* event, bool lanes);
    void wheelOnLaneArea(QWheelEvent* event);
    bool pressOnLanes(QMouseEvent* event);
    bool moveOnLanes(QMouseEvent* event);
    bool releaseOnLanes(QMouseEvent* event);
    void updateCursors();
    void paintHeaderLeft(QPainter& painter);

    TimelineCanvasArgs m_args;
    CanvasGeometry m_geometry;
    ZoomModel m_zoom;
    PlayheadFollow m_follow;
    std::unique_ptr<LaneLayout> m_layout;
    std::unique_ptr<CanvasScene> m_scene;
    double m_lanesH = 0;
    double m_headerH = 0;
    double m_lanesV = 0;
    bool m_laidOut = false; // the views are attached once the canvas has a size
    bool m_shiftHeld = false;
    double m_panStartScroll = 0;
    double m_panStartX = 0;

    ContentBox* m_headerBox = nullptr;
    ContentBox* m_lanesBox = nullptr;
    LaneHeaderRows* m_laneHeaders = nullptr;
    ScrollBarStrip* m_horizontalBar = nullptr;
    QScrollBar* m_verticalBar = nullptr;
    DsIconButton* m_splitButton = nullptr;
    DsIconButton* m_markerButton = nullptr;
    std::unique_ptr<ShiftWatcher> m_shiftWatcher;
    std::unique_ptr<CanvasGestures> m_gestures;
    TextWidth m_pillLabelWidths;
    TextWidth m_markerLabelWidths;
};

} // namespace vensara
