// The lane header column: one row per visible lane, level with its lane, carrying the lane's name and
// controls. The rows change nothing themselves: every control calls one of the page's callbacks. Rows are
// kept by lane id across rebuilds, so that a knob, height or lane drag under way survives the page's rebuild.
#pragma once

#include "canvas_geometry.h"
#include "lane_header_logic.h"
#include "timeline_canvas_args.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vensara {

class LaneHeaderRow;

// Gives the tooltips of a design-system control made for the canvas the canvas's delay.
void useCanvasTooltipDelay(QWidget* control);

class LaneHeaderRows : public QWidget {
public:
    // The wheel over the rows goes to `onWheel` (the lane area's vertical scroll).
    explicit LaneHeaderRows(std::function<void(QWheelEvent*)> onWheel, QWidget* parent = nullptr);
    ~LaneHeaderRows() override;

    // A rebuild: `args` must outlive the rows (the canvas keeps it as a member and replaces it in place).
    // The rows stand at the lane area's vertical scroll offset, which the rebuild may have clamped.
    void setRows(const TimelineCanvasArgs& args, const LaneLayout& layout, bool narrow, double offset);
    // The lane area's vertical scroll offset.
    void setScroll(double offset);

    // The lane being dragged by its grip, and the row that would take it now.
    const std::optional<std::string>& draggedLaneId() const { return m_draggedLaneId; }
    const std::optional<std::string>& dropTargetId() const { return m_dropTargetId; }
    // The floating label of a lane drag while one is under way.
    QWidget* ghost() const { return m_ghost; }
    LaneHeaderRow* row(const std::string& laneId) const;

    // The grip's drag, from the rows.
    void gripPressed(const std::string& laneId, QPointF global, QPointF grabOffset);
    void gripMoved(QPointF global);
    void gripReleased(QPointF global);

    const TimelineCanvasArgs& args() const { return *m_args; }
    bool narrow() const { return m_narrow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layOutRows();
    void endLaneDrag();
    std::optional<std::string> rowIdAt(QPointF global) const;

    std::function<void(QWheelEvent*)> m_onWheel;
    const TimelineCanvasArgs* m_args = nullptr;
    std::vector<LaneRow> m_layout;
    int m_eventDepth = 1;
    bool m_narrow = false;
    double m_scroll = 0;
    std::map<std::string, LaneHeaderRow*> m_rows;

    std::optional<std::string> m_pressedGrip;
    QPointF m_pressAt;
    QPointF m_grabOffset;
    std::optional<std::string> m_draggedLaneId;
    std::optional<std::string> m_dropTargetId;
    QPointer<QWidget> m_ghost;
};

// One lane's header row.
class LaneHeaderRow : public QWidget {
public:
    LaneHeaderRow(LaneHeaderRows* rows, TimelineLane lane);

    void refresh(const TimelineLane& lane, double rowHeight, int eventDepth);
    const TimelineLane& lane() const { return m_lane; }
    // The lane's height as laid out, before rounding to whole pixels.
    double rowHeight() const { return m_rowHeight; }
    const lane_header::RowControls& controls() const { return m_controls; }
    QColor laneColour() const;

    // The controls, for the rows' own use and for tests; none where the lane has none.
    QWidget* grip() const { return m_grip; }
    QWidget* nameLabel() const { return m_name; }
    QWidget* recordButton() const { return m_record; }
    QWidget* importButton() const { return m_import; }
    QWidget* addButton() const { return m_add; }
    QWidget* knob() const { return m_knob; }
    QWidget* foldButton() const { return m_fold; }
    QWidget* heightStrip() const { return m_strip; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildControls();
    void layOutControls();
    void watch(QWidget* child);

    LaneHeaderRows* m_rows;
    TimelineLane m_lane;
    lane_header::RowControls m_controls;
    bool m_built = false;
    int m_eventDepth = 1;
    double m_rowHeight = 0;

    QWidget* m_grip = nullptr;
    QWidget* m_name = nullptr;
    QWidget* m_record = nullptr;
    QWidget* m_import = nullptr;
    QWidget* m_add = nullptr;
    QWidget* m_knob = nullptr;
    QWidget* m_fold = nullptr;
    QWidget* m_strip = nullptr;
};

} // namespace vensara
