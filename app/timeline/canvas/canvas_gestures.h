// The pointer on the canvas's two content boxes: what lies under it (the scene's items, innermost first) goes
// to the gesture router, and what the router decides becomes the page's callbacks: selecting, clicking,
// double-clicking, moving and resizing cues, cutting a section, seeking and scrubbing. Keeps the view state
// of the gesture under way, which the scene reads.
#pragma once

#include "block_drag.h"
#include "canvas_scene.h"
#include "cue_mark_inputs.h"
#include "gesture_router.h"

#include <QCursor>
#include <QPointF>
#include <QTimer>

#include <optional>
#include <string>

class QMouseEvent;

namespace vensara {

class TimelineCanvas;

class CanvasGestures {
public:
    explicit CanvasGestures(TimelineCanvas& canvas);

    // The clock of the double-click window; tests give their own and report due clicks with poll.
    void setClock(GestureRouter::Clock clock);
    void poll();

    // The view state that the scene shows: the cue dragged, the resize, the hovered section and the cut line.
    void fillMarkInputs(CueMarkInputs& marks) const;
    const std::optional<std::string>& draggedCueId() const { return m_draggedCueId; }

    // From the content boxes (`lanes` for the lane content, else the header band); true when taken.
    bool press(QMouseEvent* event, bool lanes);
    bool move(QMouseEvent* event, bool lanes);
    bool release(QMouseEvent* event, bool lanes);
    void leave();
    // The cursor over an item, when the item sets one.
    std::optional<Qt::CursorShape> cursorFor(const SceneItem* item) const;

private:
    void dispatch(const std::vector<GestureEvent>& events);
    void dispatch(const GestureEvent& event);
    void armTimer();
    void hover(QPointF global, bool lanes);
    void endCueDrag();
    std::vector<GestureArea> areasAt(QPointF global, bool lanes) const;
    // A global point in the content coordinates of the lane content (`lanes`) or the header band.
    QPointF contentAt(QPointF global, bool lanes) const;
    std::optional<Cue> cueWithId(std::string_view id) const;
    SnapRule snapRule() const;
    Ms seekAt(double x) const;

    TimelineCanvas& m_canvas;
    GestureRouter::Clock m_clock;
    GestureRouter m_router;
    QTimer m_timer;
    bool m_pressInLanes = true;

    std::optional<std::string> m_draggedCueId;
    std::optional<CueMove> m_move;
    std::optional<CueResize> m_resize;
    std::optional<std::string> m_hoveredCueId;
    std::optional<double> m_hoverX;
    double m_tapX = 0;
    bool m_cutArmed = false;
};

} // namespace vensara
