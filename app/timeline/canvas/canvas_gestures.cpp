/*
 * Feeds mouse input to the gesture router and turns its answers into the page's callbacks. A press
 * gives the router the scene items under the pointer as string keys; the events that come back go
 * through dispatch, which parses the key, looks the cue up by id and calls the page. A cue drag
 * keeps its state in m_move or m_resize, with m_draggedCueId, from dragStart until endCueDrag.
 * Whatever the router holds back until a deadline comes out through a single-shot timer that calls
 * poll.
 */
#include "canvas_gestures.h"

#include "timeline_canvas.h"

#include <QMouseEvent>

#include <chrono>

namespace vensara {

namespace {

using namespace gestures;

// A monotonic clock, so that setting the system time cannot stretch or shorten the double-click
// window.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a key names: one of the fixed areas, or a cue's block, pill, marker or edge strip.
struct Target {
    enum Kind { header, ruler, playhead, lanes, clip, marker, startEdge, endEdge, other } kind = other;
    std::string cueId;
};

// Undoes SceneItem::key for the items that can answer a gesture. The rest of the key after the
// prefix is the cue id, hyphens included: "edge-start-a-7" gives startEdge and "a-7". "clip-"
// stands for blocks, sections and event pills alike, so dispatch tells them apart by the cue's
// kind.
Target targetOf(std::string_view key) {
    const auto after = [&](std::string_view prefix) { return std::string(key.substr(prefix.size())); };
    if (key == "header") {
        return {Target::header};
    }
    if (key == "timeline-ruler") {
        return {Target::ruler};
    }
    if (key == "playhead-handle" || key == "playhead-lanes") {
        return {Target::playhead};
    }
    if (key == "lane-content") {
        return {Target::lanes};
    }
    if (key.starts_with("clip-")) {
        return {Target::clip, after("clip-")};
    }
    if (key.starts_with("marker-")) {
        return {Target::marker, after("marker-")};
    }
    if (key.starts_with("edge-start-")) {
        return {Target::startEdge, after("edge-start-")};
    }
    if (key.starts_with("edge-end-")) {
        return {Target::endEdge, after("edge-end-")};
    }
    return {};
}

// The gestures an item takes part in, as bits; 0 keeps it out of the router's areas. Section
// blocks have no kPan, so they cannot be moved by dragging. A marker has no kPress and is selected
// by its tap or at the start of its drag, while an event pill has no kTap and is selected by the
// press.
unsigned answersOf(const SceneItem& item) {
    switch (item.kind) {
    case SceneItemKind::headerBackground:
        return kTap;
    case SceneItemKind::rulerStrip:
        return kTap | kHorizontalDrag;
    case SceneItemKind::playheadHandle:
    case SceneItemKind::playheadLanes:
        return kHorizontalDrag;
    case SceneItemKind::laneContent:
        return kTap | kDoubleTap;
    case SceneItemKind::sectionBlock:
        return kPress | kTap | kDoubleTap;
    case SceneItemKind::block:
        return kPress | kTap | kDoubleTap | kPan;
    case SceneItemKind::eventPill:
        return kPress | kDoubleTap | kPan;
    case SceneItemKind::marker:
        return kTap | kDoubleTap | kPan;
    case SceneItemKind::startEdge:
    case SceneItemKind::endEdge:
        return kPress | kHorizontalDrag;
    default:
        return 0;
    }
}

bool isText(EventKind kind) {
    return kind == EventKind::lyric || kind == EventKind::chord;
}

} // namespace

// The router gets a lambda that reads m_clock at each call instead of the clock itself, so a clock
// given later to setClock also reaches the router already built.
CanvasGestures::CanvasGestures(TimelineCanvas& canvas)
    : m_canvas(canvas)
    , m_clock(steadyMs)
    , m_router([this] { return m_clock(); }) {
    m_timer.setSingleShot(true);
    // The canvas is the context object: Qt drops the connection when the canvas is destroyed.
    QObject::connect(&m_timer, &QTimer::timeout, &canvas, [this] { poll(); });
}

void CanvasGestures::setClock(GestureRouter::Clock clock) {
    m_clock = std::move(clock);
}

void CanvasGestures::poll() {
    dispatch(m_router.poll());
    // The dispatched events may leave the router with another deadline or with none, so the timer
    // is set again from its present state.
    armTimer();
}

void CanvasGestures::armTimer() {
    if (const auto deadline = m_router.deadline()) {
        // A deadline already past gives 0 instead of a negative interval, and the timer then fires
        // as soon as the event loop gets to it.
        m_timer.start(static_cast<int>(std::max<std::int64_t>(*deadline - m_clock(), 0)));
    } else {
        m_timer.stop();
    }
}

void CanvasGestures::fillMarkInputs(CueMarkInputs& marks) const {
    marks.draggedCueId = m_draggedCueId;
    marks.resizing = m_resize.has_value();
    marks.hoveredCueId = m_hoveredCueId;
    marks.hoverX = m_hoverX;
}

// Starts from the global point so that one pointer position can be expressed in either box, even
// when a drag has left the box it began in. The scroll offset then leads from the box to its
// content: 100 px into the lanes box with a horizontal offset of 250 is content x 350. The header
// has no vertical offset.
QPointF CanvasGestures::contentAt(QPointF global, bool lanes) const {
    QWidget* box = lanes ? m_canvas.lanesBox() : m_canvas.headerBox();
    const QPointF local = box->mapFromGlobal(global);
    return lanes ? local + QPointF(m_canvas.horizontalOffset(), m_canvas.verticalOffset())
                 : local + QPointF(m_canvas.headerOffset(), 0);
}

// Returns a copy, so the cue in hand does not depend on an element of the list while the page's
// callbacks run.
std::optional<Cue> CanvasGestures::cueWithId(std::string_view id) const {
    for (const Cue& cue : m_canvas.arguments().cues) {
        if (cue.id() == id) {
            return cue;
        }
    }
    return std::nullopt;
}

SnapRule CanvasGestures::snapRule() const {
    const TimelineCanvasArgs& args = m_canvas.arguments();
    // Put together at each use, so a zoom or a switch of the grid during a drag counts from the
    // next update on.
    return SnapRule{args.snapToGrid, args.metronome, args.tempoMap, args.lengthMs, m_canvas.contentWidth()};
}

Ms CanvasGestures::seekAt(double x) const {
    return snapRule().snapped(m_canvas.timeAt(x));
}

std::vector<GestureArea> CanvasGestures::areasAt(QPointF global, bool lanes) const {
    const QPointF at = contentAt(global, lanes);
    const double x = at.x();
    const double y = at.y();
    const std::vector<SceneItem>& items = lanes ? m_canvas.scene().lanes() : m_canvas.scene().header();
    std::vector<GestureArea> areas;
    // From back to front, because later items lie on top. Unlike the hit test for hovering, this
    // collects each answering item under the point, so the router can weigh a block against the
    // lane content behind it.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->ignoresPointer() && it->rect.contains(x, y)) {
            if (const unsigned answers = answersOf(*it)) {
                areas.push_back({it->key(), answers});
            }
        }
    }
    return areas;
}

bool CanvasGestures::press(QMouseEvent* event, bool lanes) {
    // Only the left button begins a gesture, and none begins while takeStartMs is set.
    if (event->button() != Qt::LeftButton || m_canvas.arguments().takeStartMs) {
        return false;
    }
    // A press while the last one never came up (it was let go outside the window): that gesture is over.
    if (m_router.pointerDown()) {
        dispatch(m_router.cancel());
    }
    // Set after the cancel above, whose events still belong to the box of the earlier press, and
    // before the down below, whose events take their x from this one.
    m_pressInLanes = lanes;
    const QPointF global = event->globalPosition();
    const bool shift = m_canvas.shiftHeld() || event->modifiers().testFlag(Qt::ShiftModifier);
    const auto p = GesturePoint{global.x(), global.y()};
    dispatch(m_router.down(p, areasAt(global, lanes), shift));
    armTimer();
    return true;
}

bool CanvasGestures::move(QMouseEvent* event, bool lanes) {
    const QPointF global = event->globalPosition();
    if (!m_router.pointerDown()) {
        // With no gesture under way the movement only hovers, and false leaves the event untaken.
        hover(global, lanes);
        return false;
    }
    dispatch(m_router.move({global.x(), global.y()}));
    return true;
}

bool CanvasGestures::release(QMouseEvent* event, bool) {
    // The release of a press that was refused finds no pointer down in the router and is not taken
    // either.
    if (event->button() != Qt::LeftButton || !m_router.pointerDown()) {
        return false;
    }
    const QPointF global = event->globalPosition();
    dispatch(m_router.up({global.x(), global.y()}));
    armTimer();
    return true;
}

void CanvasGestures::leave() {
    if (m_hoveredCueId || m_hoverX) {
        m_hoveredCueId.reset();
        m_hoverX.reset();
        m_canvas.rebuild();
    }
}

void CanvasGestures::hover(QPointF global, bool lanes) {
    const QPointF at = contentAt(global, lanes);
    const double x = at.x();
    const double y = at.y();
    const SceneItem* item = lanes ? m_canvas.scene().hitLanes(x, y) : m_canvas.scene().hitHeader(x, y);
    std::optional<std::string> hovered;
    std::optional<double> hoverX;
    if (item && item->cue &&
        (item->kind == SceneItemKind::block || item->kind == SceneItemKind::sectionBlock ||
         item->kind == SceneItemKind::startEdge || item->kind == SceneItemKind::endEdge)) {
        hovered = item->cue->id();
        if (item->cue->kind() == EventKind::section) {
            // Measured from the section's start: a section at x 300 with the pointer at 340 gives
            // 40.
            hoverX = x - m_canvas.xOf(item->cue->timeMs());
        }
    }
    if (hovered == m_hoveredCueId && hoverX == m_hoverX) {
        return;
    }
    // Only the cut line shows where the mouse is; without Shift the hover changes nothing on screen.
    const bool shown = m_canvas.shiftHeld() && (m_hoverX || hoverX);
    // Stored only after the test above, which needs the old and the new position: leaving a
    // section has to erase its line just as entering one draws it.
    m_hoveredCueId = std::move(hovered);
    m_hoverX = hoverX;
    if (shown) {
        m_canvas.rebuild();
    }
}

std::optional<Qt::CursorShape> CanvasGestures::cursorFor(const SceneItem* item) const {
    if (!item) {
        return std::nullopt;
    }
    // With no drag under way the empty optional equals no id, so the result is false.
    const bool dragged = item->cue && m_draggedCueId == item->cue->id();
    switch (item->kind) {
    case SceneItemKind::playheadHandle:
    case SceneItemKind::playheadLanes:
    case SceneItemKind::startEdge:
    case SceneItemKind::endEdge:
        return Qt::SizeHorCursor;
    case SceneItemKind::sectionBlock:
        return m_canvas.shiftHeld() ? Qt::CrossCursor : Qt::PointingHandCursor;
    case SceneItemKind::block:
    case SceneItemKind::eventPill:
    case SceneItemKind::marker:
        return dragged ? Qt::ClosedHandCursor : Qt::PointingHandCursor;
    default:
        return std::nullopt;
    }
}

void CanvasGestures::dispatch(const std::vector<GestureEvent>& events) {
    for (const GestureEvent& event : events) {
        dispatch(event);
    }
}

void CanvasGestures::dispatch(const GestureEvent& e) {
    // Handled before the cue is looked up: if the cue vanished during its drag, the lookup below
    // would return early and leave the drag state set.
    if (e.kind == GestureKind::dragEnd || e.kind == GestureKind::dragCancel) {
        endCueDrag();
        return;
    }
    const TimelineCanvasArgs& args = m_canvas.arguments();
    const Target target = targetOf(e.key);
    const QPointF global(e.position.x, e.position.y);
    const double x = contentAt(global, m_pressInLanes).x();
    std::optional<Cue> cue;
    if (!target.cueId.empty()) {
        // Looked up again for each event, so the callbacks get the cue as it stands now. An event
        // whose cue has gone from the list is dropped.
        cue = cueWithId(target.cueId);
        if (!cue) {
            return;
        }
    }
    switch (e.kind) {
    case GestureKind::press:
        callPage(args.onSelectCue, *cue);
        // An edge strip is part of its block: the click that may follow is the block's.
        m_tapX = x - m_canvas.xOf(cue->timeMs());
        // Shift as reported with the press decides about cutting; the tap, which may come later,
        // reads this flag and not the key.
        m_cutArmed = e.shift;
        return;
    case GestureKind::tap:
        switch (target.kind) {
        case Target::clip:
            callPage(args.onSelectCue, *cue);
            if (isText(cue->kind())) {
                callPage(args.onGoTo, *cue);
            } else if (cue->kind() == EventKind::section && m_cutArmed) {
                // The place comes from the press, kept relative to the section's start: a press at
                // x 340 on a section at 300 stores 40, and the cut falls at the time under start +
                // 40. It is not snapped, unlike a seek.
                callPage(args.onCutSection, m_canvas.timeAt(m_canvas.xOf(cue->timeMs()) + m_tapX));
            }
            return;
        case Target::marker:
            callPage(args.onSelectCue, *cue);
            callPage(args.onGoTo, *cue);
            return;
        case Target::lanes:
            callPage(args.onClearSelection);
            callPage(args.onSeek, seekAt(x));
            return;
        case Target::header:
        case Target::ruler:
            callPage(args.onClearSelection);
            callPage(args.onScrubStart);
            callPage(args.onSeek, seekAt(x));
            return;
        default:
            return;
        }
    case GestureKind::doubleTap:
        if (cue) {
            callPage(args.onEditCue, *cue);
        } else if (target.kind == Target::lanes) {
            // Passes the plain time under the pointer; only seeking goes through the snap rule
            // here.
            callPage(args.onNewAt, m_canvas.timeAt(x));
        }
        return;
    case GestureKind::dragStart:
        switch (target.kind) {
        case Target::ruler:
            callPage(args.onClearSelection);
            callPage(args.onScrubStart);
            callPage(args.onSeek, seekAt(x));
            return;
        case Target::playhead:
            callPage(args.onScrubStart);
            callPage(args.onSeek, seekAt(x));
            return;
        case Target::clip:
        case Target::marker:
            // The origin and the later updates both use global x, so their difference is the
            // pointer's own travel, whatever the canvas scrolls in between.
            m_move.emplace(*cue, global.x(), args.lengthMs, m_canvas.contentWidth());
            break;
        case Target::startEdge:
        case Target::endEdge:
            m_resize.emplace(*cue, target.kind == Target::startEdge ? CueEdge::start : CueEdge::end,
                             global.x(), args.lengthMs, m_canvas.contentWidth());
            break;
        default:
            return;
        }
        // The drag state is complete before onSelectCue runs, so a page that reacts to the
        // selection finds the drag already under way.
        m_draggedCueId = cue->id();
        m_canvas.m_follow.cueDragged = true;
        m_canvas.rebuild();
        callPage(args.onSelectCue, *cue);
        return;
    case GestureKind::dragUpdate:
        // Scrubbing keeps no state of its own: each update seeks to the snapped time under the
        // pointer.
        if (target.kind == Target::ruler || target.kind == Target::playhead) {
            callPage(args.onSeek, seekAt(x));
        } else if (m_move) {
            // The lane is chosen from a y in the lane content, so the lanes box is asked for even
            // when the press began on a marker in the header. Without a place the page is not
            // called and the cue stays where the last update put it.
            if (const auto place = m_move->update(*cue, args.cues, m_canvas.laneLayout(), snapRule(),
                                                  global.x(), contentAt(global, true).y())) {
                callPage(args.onMoveCue, *cue, place->timeMs, place->laneId);
            }
        } else if (m_resize) {
            if (const auto place = m_resize->update(*cue, args.cues, snapRule(), global.x(), args.lengthMs)) {
                callPage(args.onResizeCue, *cue, place->startMs, place->lengthMs);
            }
        }
        return;
    // Dealt with at the top; listed so that the switch names these kinds too.
    case GestureKind::dragEnd:
    case GestureKind::dragCancel:
        return;
    }
}

void CanvasGestures::endCueDrag() {
    // Ruler and playhead drags never set the dragged id, so they end here without a rebuild or
    // onMoveEnd.
    if (!m_draggedCueId) {
        return;
    }
    // Everything about the drag is cleared before the rebuild and the callback, so neither the
    // scene nor the page still sees a drag.
    m_draggedCueId.reset();
    m_move.reset();
    m_resize.reset();
    m_canvas.m_follow.cueDragged = false;
    m_canvas.rebuild();
    // A cancelled drag ends as a drop too: the working copy already holds the cue where it was dragged.
    callPage(m_canvas.arguments().onMoveEnd);
}

} // namespace vensara
