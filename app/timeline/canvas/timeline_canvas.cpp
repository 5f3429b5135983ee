/*
 * Shows a timeline as a header band above scrolling lanes and turns pointer, wheel and key input
 * into scrolling, zooming and edits. New arguments either just move the playhead or go through
 * rebuild, which derives geometry, layout and scene from them and from the widget's size; the two
 * content boxes then paint that scene at offsets the canvas holds. Pointer events over the lanes
 * are offered to the pan first and to the gestures second. Centring and zoom scrolling wait until
 * the first resize has set m_laidOut.
 */
#include "timeline_canvas.h"

#include "canvas_redraw.h"

#include "cue_marks.h"
#include "cue_marks_painter.h"
#include "design_theme.h"
#include "ds_button.h"
#include "scene_painter.h"
#include "scroll_bar_model.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {

constexpr int kVerticalBarWidth = 10;
constexpr int kHeaderButtonSize = 26;
constexpr int kHeaderIconSize = 15;

// The add icon of the header band's buttons: a plus.
QIcon addIcon() {
    // The pixmap is twice kHeaderIconSize, so the strokes have detail to spare when shown at 15
    // px.
    QPixmap pixmap(QSize(30, 30));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(ds::kIcon), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(15, 6), QPointF(15, 24));
    painter.drawLine(QPointF(6, 15), QPointF(24, 15));
    // Painting ends before the pixmap is copied into the icon; otherwise the painter would still
    // be active on it at the return.
    painter.end();
    return QIcon(pixmap);
}

// A wheel event's deltas in the direction of the content: positive dy scrolls down, positive dx right.
QPointF scrollDelta(const QWheelEvent& event) {
    // Touchpads usually report pixels. A plain wheel reports only angles in eighths of a degree,
    // taken here as pixels: a usual notch towards the user is -120 and comes out as 120 down.
    const QPointF delta =
        event.pixelDelta().isNull() ? QPointF(event.angleDelta()) : QPointF(event.pixelDelta());
    return -delta;
}

} // namespace

// One of the two content boxes: the header band's right part or the lane content. It shows the content
// scrolled by the canvas and hands the pointer to it.
class TimelineCanvas::ContentBox : public QWidget {
public:
    ContentBox(TimelineCanvas* canvas, bool lanes)
        : QWidget(canvas)
        , m_canvas(canvas)
        , m_lanes(lanes) {
        setObjectName(lanes ? QStringLiteral("lanesBox") : QStringLiteral("headerBox"));
        // Without tracking, moves with no button held would not arrive, and the cursor could not
        // follow the item under the pointer.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        // Qt no longer clears the background, so paintEvent has to cover the whole exposed area.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The last pointer position in the box's own coordinates, empty once the pointer has left. It
    // lets updateCursors work when Shift changes and no mouse event comes.
    std::optional<QPointF> pointer;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QPointF offset(m_lanes ? m_canvas->m_lanesH : m_canvas->m_headerH,
                             m_lanes ? m_canvas->m_lanesV : 0);
        // The painters work in content coordinates. With an offset of 300, an exposed rectangle at
        // x 50 is handed on as visible at 350 and drawn back at 50.
        painter.translate(-offset);
        const QRectF visible = QRectF(event->rect()).translated(offset);
        const double width = m_canvas->contentWidth();
        // The painters fill the whole content, which is never smaller than the box.
        if (m_lanes) {
            const QSizeF size(width, m_canvas->laneContentHeight());
            paintLaneContent(painter, *m_canvas->m_scene, m_canvas->timelinePainter(false), size, visible,
                             m_faces);
        } else {
            const QSizeF size(width, kHeaderBandHeight);
            paintHeaderContent(painter, *m_canvas->m_scene, m_canvas->timelinePainter(true), size, visible,
                               m_faces);
        }
    }

    void wheelEvent(QWheelEvent* event) override { m_canvas->wheelOnContent(event, m_lanes); }

    void mousePressEvent(QMouseEvent* event) override {
        // The short circuit keeps a press that starts a pan from the gestures. A press that
        // neither takes is ignored, so Qt offers it to the canvas.
        if (!(m_lanes && m_canvas->pressOnLanes(event)) && !m_canvas->m_gestures->press(event, m_lanes)) {
            event->ignore();
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        pointer = event->position();
        if (!(m_lanes && m_canvas->moveOnLanes(event))) {
            m_canvas->m_gestures->move(event, m_lanes);
        }
        // Comes last, so the cursor reflects both the new position and what the move did to a pan
        // or gesture.
        m_canvas->updateCursors();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!(m_lanes && m_canvas->releaseOnLanes(event)) && !m_canvas->m_gestures->release(event, m_lanes)) {
            event->ignore();
        }
    }

    void leaveEvent(QEvent*) override {
        pointer.reset();
        m_canvas->m_gestures->leave();
    }

private:
    TimelineCanvas* m_canvas;
    bool m_lanes;
    BlockFaces m_faces;
};

// The horizontal scroll bar along the bottom of the lane area.
class TimelineCanvas::ScrollBarStrip : public QWidget {
public:
    explicit ScrollBarStrip(TimelineCanvas* canvas)
        : QWidget(canvas)
        , m_canvas(canvas) {
        setObjectName(QStringLiteral("horizontalBar"));
    }

    // Built afresh for painting and for dragging, so a zoom or resize in the middle of a drag is
    // taken into account.
    ScrollBarModel model() const {
        return ScrollBarModel(width(), m_canvas->m_geometry.viewportWidth, m_canvas->maxHorizontalOffset());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(ds::kScrollTrack));
        painter.fillRect(QRectF(0, 0, width(), 1), QColor(ds::kDivider));
        const ScrollThumb thumb = model().thumb(m_canvas->m_lanesH);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(ds::kScrollThumb));
        painter.drawRoundedRect(QRectF(thumb.left, 2, thumb.width, height() - 4), 4, 4);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_lastX = event->position().x();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_lastX) {
            return;
        }
        const double x = event->position().x();
        // The gesture starts with the first move, not with the press, so a mere click on the bar
        // does not touch the follow state.
        if (!m_dragging) {
            m_dragging = true;
            m_canvas->scrollGesture(true);
        }
        // Steps from the last position, not from the press. When the pointer has run past the end
        // and turns back, the offset turns back with it at once.
        m_canvas->jumpHorizontally(model().dragged(m_canvas->m_lanesH, x - *m_lastX));
        m_lastX = x;
    }

    void mouseReleaseEvent(QMouseEvent*) override { finish(); }
    // A bar hidden during a drag, for instance because a rebuild finds no more overflow, may never
    // see the release. Ending the drag here keeps the canvas from staying in a scroll gesture.
    void hideEvent(QHideEvent*) override { finish(); }

private:
    // May run more than once for one drag: m_dragging lets only the first call report the end.
    void finish() {
        m_lastX.reset();
        if (m_dragging) {
            m_dragging = false;
            m_canvas->scrollGesture(false);
        }
    }

    TimelineCanvas* m_canvas;
    std::optional<double> m_lastX;
    bool m_dragging = false;
};

// Sees every key event of the application to know whether Shift is down, and never takes one.
class TimelineCanvas::ShiftWatcher : public QObject {
public:
    explicit ShiftWatcher(TimelineCanvas* canvas)
        : m_canvas(canvas) {
        // The filter sits on the application because the canvas and its boxes take no focus and
        // would get no key events themselves.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShiftWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // For Shift itself the event type decides, since the modifiers of its own press or
            // release need not show the state after it. Other keys carry the flag, which corrects
            // the state after a Shift release that went to another application.
            m_canvas->setShiftHeld(key->key() == Qt::Key_Shift
                                       ? event->type() == QEvent::KeyPress
                                       : key->modifiers().testFlag(Qt::ShiftModifier));
        }
        return false;
    }

private:
    TimelineCanvas* m_canvas;
};

TimelineCanvas::TimelineCanvas(TimelineCanvasArgs args, QWidget* parent)
    : QWidget(parent)
    , m_args(std::move(args)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_headerBox = new ContentBox(this, false);
    m_lanesBox = new ContentBox(this, true);
    m_laneHeaders = new LaneHeaderRows([this](QWheelEvent* event) { wheelOnLaneArea(event); }, this);
    // Needed before the first rebuild, because markInputs asks the gestures for their part of the
    // marks. The label widths below are read there too.
    m_gestures = std::make_unique<CanvasGestures>(*this);
    m_pillLabelWidths = pillLabelWidths();
    m_markerLabelWidths = markerLabelWidths();
    m_horizontalBar = new ScrollBarStrip(this);
    m_verticalBar = new QScrollBar(Qt::Vertical, this);
    m_verticalBar->setFocusPolicy(Qt::NoFocus);
    // The bar holds whole pixels and m_lanesV fractions. When 12.4 sets the bar to 12, the signal
    // comes back with 12, matches the rounded offset and is dropped; without the check it would
    // overwrite 12.4.
    connect(m_verticalBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (std::lround(m_lanesV) != value) {
            scrollVertically(value);
        }
    });
    // The position is read when the button is clicked, so the cut lands at the playhead of that
    // moment, not of construction.
    m_splitButton = new DsIconButton(
        addIcon(), [this] { callPage(m_args.onCutSection, m_args.positionMs); },
        {.size = kHeaderButtonSize,
         .iconSize = kHeaderIconSize,
         .tooltip = QStringLiteral("Divide the part at the playhead")},
        this);
    m_splitButton->setObjectName(QStringLiteral("split-section"));
    m_markerButton = new DsIconButton(
        addIcon(), [this] { callPage(m_args.onAddMarker); },
        {.size = kHeaderButtonSize, .iconSize = kHeaderIconSize, .tooltip = QStringLiteral("Add marker")},
        this);
    m_markerButton->setObjectName(QStringLiteral("add-marker"));
    useCanvasTooltipDelay(m_splitButton);
    useCanvasTooltipDelay(m_markerButton);
    m_shiftWatcher = std::make_unique<ShiftWatcher>(this);
    // Comes last because it lays out and updates the children made above.
    rebuild();
}

TimelineCanvas::~TimelineCanvas() {
    // The content boxes go first: hiding the canvas may send them a leave event, which reaches the gestures
    // and the scene, and those go before the children would.
    delete m_headerBox;
    delete m_lanesBox;
}

void TimelineCanvas::setArguments(TimelineCanvasArgs args) {
    // Copied before m_args is replaced: the playhead's old strip and the decision to recentre both
    // need the earlier values.
    const FollowInputs before{m_args.followPlayhead, m_args.playing, m_args.positionMs, m_args.lengthMs};
    const bool playheadOnly = m_scene && onlyPlayheadMoved(m_args, args);
    m_args = std::move(args);
    if (playheadOnly) {
        movePlayhead(before.positionMs);
    } else {
        rebuild();
    }
    if (recentresAfterUpdate(before,
                             {m_args.followPlayhead, m_args.playing, m_args.positionMs, m_args.lengthMs})) {
        recentre();
    }
}

void TimelineCanvas::setZoomPercent(int percent) {
    // Before the first resize there is no meaningful offset, so the zoom model gets none instead
    // of a zero that looks like a real scroll position.
    zoomChanged(m_zoom.setZoomPercent(percent, m_laidOut ? std::optional(m_lanesH) : std::nullopt,
                                      m_geometry.viewportWidth, m_geometry.baseWidth));
}

// viewportX is measured from the left edge of the content box, not of the canvas; the wheel passes
// the pointer's x there.
void TimelineCanvas::changeZoom(double factor, std::optional<double> viewportX) {
    zoomChanged(m_zoom.changeZoom(factor, viewportX, m_laidOut ? std::optional(m_lanesH) : std::nullopt,
                                  m_geometry.viewportWidth, m_geometry.baseWidth));
}

void TimelineCanvas::zoomChanged(const std::optional<ZoomModel::Change>& change) {
    if (!change) {
        return;
    }
    // The new content width has to be in place first, because applyZoomScroll limits the scroll by
    // the maximum offset that follows from it.
    rebuild();
    callPage(m_args.onZoom, change->percent);
    // The scroll waits for the next turn of the event loop. The generation is copied into the
    // lambda, since the change it came from is gone by then, and it ties the timer to this zoom
    // when another follows quickly.
    QTimer::singleShot(0, this, [this, generation = change->generation] { applyZoomScroll(generation); });
}

void TimelineCanvas::applyZoomScroll(int generation) {
    if (!m_laidOut) {
        return;
    }
    if (const auto scroll = m_zoom.takePendingScroll(generation, maxHorizontalOffset())) {
        m_lanesH = *scroll;
        syncHeader();
        rebuild();
    }
}

double TimelineCanvas::maxHorizontalOffset() const {
    // Content of 1200 px in a viewport of 500 can scroll by 700; content that fits gives 0, so the
    // clamps below have a valid range.
    return std::max(contentWidth() - m_geometry.viewportWidth, 0.0);
}

double TimelineCanvas::maxVerticalOffset() const {
    return std::max(laneContentHeight() - laneAreaHeight(), 0.0);
}

double TimelineCanvas::xOf(Ms t) const {
    return xOfTime(t, m_args.lengthMs, contentWidth());
}

Ms TimelineCanvas::timeAt(double contentX) const {
    return timeAtX(contentX, m_args.lengthMs, contentWidth());
}

QWidget* TimelineCanvas::headerBox() const {
    return m_headerBox;
}

QWidget* TimelineCanvas::lanesBox() const {
    return m_lanesBox;
}

QWidget* TimelineCanvas::horizontalBar() const {
    return m_horizontalBar;
}

bool TimelineCanvas::horizontalOverflow() const {
    return overflowsHorizontally(contentWidth(), m_geometry.viewportWidth);
}

double TimelineCanvas::laneAreaHeight() const {
    return std::max(height() - kHeaderBandHeight, 0.0);
}

double TimelineCanvas::laneContentHeight() const {
    // The namespace is spelled out because the plain name would find this member function again.
    return vensara::laneContentHeight(height(), m_layout->totalHeight(), horizontalOverflow());
}

TimelinePainter TimelineCanvas::timelinePainter(bool header) const {
    return TimelinePainter{.lengthMs = m_args.lengthMs,
                           .beatGrid = m_args.metronome,
                           .header = header,
                           .tempoMap = m_args.tempoMap};
}

void TimelineCanvas::rebuild() {
    m_geometry = CanvasGeometry::forWidth(width());
    // The layout comes before the scene, which takes it as an input and whose lane height is
    // computed from it.
    m_layout = std::make_unique<LaneLayout>(m_args.lanes, m_args.cues);
    m_scene = std::make_unique<CanvasScene>(SceneInputs{.cues = m_args.cues,
                                                        .layout = *m_layout,
                                                        .palette = m_args.palette,
                                                        .waveforms = m_args.waveforms,
                                                        .lengthMs = m_args.lengthMs,
                                                        .positionMs = m_args.positionMs,
                                                        .contentWidth = contentWidth(),
                                                        .laneContentHeight = laneContentHeight(),
                                                        .selectedCueId = m_args.selectedCueId,
                                                        .takeRunning = m_args.takeStartMs.has_value(),
                                                        .marks = markInputs()});
    // Views keep their offsets within what the new content allows.
    m_lanesH = std::clamp(m_lanesH, 0.0, maxHorizontalOffset());
    m_lanesV = std::clamp(m_lanesV, 0.0, maxVerticalOffset());
    m_headerH = m_lanesH;
    layOutChildren();
    update();
    m_headerBox->update();
    m_lanesBox->update();
    m_laneHeaders->setRows(m_args, *m_layout, m_geometry.narrow, m_lanesV);
    m_horizontalBar->update();
}

void TimelineCanvas::movePlayhead(Ms from) {
    const double fromX = xOf(from);
    const double toX = xOf(m_args.positionMs);
    // Moves that round to the same pixel, such as 100.2 to 100.4, cost no repaint, and the scene
    // keeps the earlier x.
    if (std::lround(fromX) == std::lround(toX)) {
        return;
    }
    m_scene->movePlayhead(toX);
    // The strips the playhead left and reached, with a pixel's margin for antialiasing.
    const auto strip = [](double contentX, double offset, int height) {
        const int left = static_cast<int>(std::floor(contentX - offset - kPlayheadWidth / 2)) - 1;
        return QRect(left, 0, static_cast<int>(kPlayheadWidth) + 3, height);
    };
    for (ContentBox* box : {m_headerBox, m_lanesBox}) {
        // The boxes hold separate offsets, so the same content x is turned into each box's own
        // coordinates.
        const double offset = box == m_lanesBox ? m_lanesH : m_headerH;
        box->update(strip(fromX, offset, box->height()));
        box->update(strip(toX, offset, box->height()));
    }
}

CueMarkInputs TimelineCanvas::markInputs() const {
    CueMarkInputs marks{.jumpTarget = m_args.jumpTarget,
                        .recordingLaneId = m_args.recordingLaneId,
                        .takeStartMs = m_args.takeStartMs,
                        .takeElapsedMs = m_args.takeElapsedMs,
                        .cutting = m_shiftHeld,
                        .pillLabelWidth = m_pillLabelWidths,
                        .markerLabelWidth = m_markerLabelWidths};
    // The canvas fills in what it knows from its arguments and Shift; the gestures add their own
    // state last.
    m_gestures->fillMarkInputs(marks);
    return marks;
}

void TimelineCanvas::layOutChildren() {
    const int column = static_cast<int>(m_geometry.headerColumnWidth);
    const int band = static_cast<int>(kHeaderBandHeight);
    // At least 1 px, even when the header column takes up the whole width.
    const int viewport = std::max(width() - column, 1);
    const int area = std::max(height() - band, 0);
    m_headerBox->setGeometry(column, 0, viewport, band);
    m_lanesBox->setGeometry(column, band, viewport, area);
    m_laneHeaders->setGeometry(0, band, column, area);

    const bool showsBar = m_laidOut && ScrollBarModel::shows(horizontalOverflow(), maxHorizontalOffset());
    const int bar = static_cast<int>(kScrollBarHeight);
    m_horizontalBar->setGeometry(column, height() - bar, viewport, bar);
    m_horizontalBar->setVisible(showsBar);
    // The bar lies over the bottom of the lanes box instead of taking space from it, so it has to
    // stay on top of its sibling.
    m_horizontalBar->raise();

    const bool showsVertical = overflowsVertically(height(), m_layout->totalHeight(), horizontalOverflow());
    m_verticalBar->setGeometry(width() - kVerticalBarWidth, band, kVerticalBarWidth,
                               std::max(area - (showsBar ? bar : 0), 0));
    // Rounded up so that the bar can reach the very end: with a maximum of 100.4 it goes to 101,
    // which scrollVertically clamps back to 100.4.
    m_verticalBar->setRange(0, static_cast<int>(std::ceil(maxVerticalOffset())));
    m_verticalBar->setPageStep(area);
    m_verticalBar->setValue(static_cast<int>(std::lround(m_lanesV)));
    m_verticalBar->setVisible(showsVertical);
    m_verticalBar->raise();

    // Leaves 10 px to the column's right edge: in a 200 px column the 26 px button starts at 164.
    m_splitButton->move(column - 10 - kHeaderButtonSize, static_cast<int>(kPartsRowTop) + 2);
    m_markerButton->move(column - 10 - kHeaderButtonSize, static_cast<int>(kMarkersTop));
}

void TimelineCanvas::resizeEvent(QResizeEvent*) {
    // Set before the rebuild, because layOutChildren shows the horizontal bar only once the canvas
    // has been laid out.
    m_laidOut = true;
    rebuild();
}

void TimelineCanvas::paintEvent(QPaintEvent*) {
    // The children cover everything but the header band's left part.
    QPainter painter(this);
    paintHeaderLeft(painter);
}

void TimelineCanvas::paintHeaderLeft(QPainter& painter) {
    const double column = m_geometry.headerColumnWidth;
    painter.fillRect(QRectF(0, 0, column, kHeaderBandHeight), QColor(canvas_colours::kHeaderColumn));
    painter.fillRect(QRectF(0, kHeaderBandHeight - 1, column, 1), QColor(canvas_colours::kRowLine));
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = dsFont(10, 500, 0.8);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // What the left margin, the right margin, the button and a gap leave for text: 144 px in a 200
    // px column.
    const double textWidth = column - 12 - 10 - kHeaderButtonSize - 8;

    // The fallback title when no lane has the id "sections"; otherwise that lane's own name is
    // shown. It is put in capitals before eliding, so the width is measured on the text that is
    // drawn.
    QString sections = QStringLiteral("Sections");
    for (const TimelineLane& lane : m_args.lanes) {
        if (lane.id == "sections") {
            sections = QString::fromStdString(lane.name);
            break;
        }
    }
    painter.setPen(colourOf(m_args.palette.of("sections")));
    painter.drawText(QRectF(12, kPartsRowTop, textWidth, kPartsRowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(sections.toUpper(), Qt::ElideRight, textWidth));
    painter.setPen(QColor(kMarkerColour));
    painter.drawText(QRectF(12, kMarkersTop, textWidth, kHeaderButtonSize),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("MARKERS"));
}

void TimelineCanvas::wheelEvent(QWheelEvent* event) {
    // Below the header band, the wheel that the content does not take scrolls the lanes.
    if (event->position().y() >= kHeaderBandHeight) {
        wheelOnLaneArea(event);
    } else {
        event->ignore();
    }
}

void TimelineCanvas::wheelOnLaneArea(QWheelEvent* event) {
    const QPointF delta = scrollDelta(*event);
    // Taken whenever the lanes can scroll at all, even at the top or bottom limit. Otherwise it is
    // ignored, so a parent widget may use it.
    if (delta.y() != 0 && maxVerticalOffset() > 0) {
        scrollVertically(m_lanesV + delta.y());
        event->accept();
        return;
    }
    event->ignore();
}

void TimelineCanvas::wheelOnContent(QWheelEvent* event, bool lanes) {
    if (m_args.takeStartMs) {
        // During a take there is no zoom or sideways scroll. Ignoring passes the event to the
        // canvas, whose wheelEvent can still scroll the lanes vertically.
        event->ignore();
        return;
    }
    // Only devices that report phases, such as touchpads, get here; a plain wheel has no begin or
    // end and goes straight to its delta.
    if (event->phase() == Qt::ScrollBegin) {
        m_follow.userScrollStarted();
    } else if (event->phase() == Qt::ScrollEnd && m_follow.userScrolling) {
        if (m_follow.userScrollEnded(following())) {
            recentre();
        }
    }
    const QPointF delta = scrollDelta(*event);
    // A vertical part wins over a horizontal one, so a diagonal swipe zooms and does not scroll.
    if (delta.y() != 0) {
        changeZoom(wheelZoomFactor(delta.y(), m_args.invertZoomWheel), event->position().x());
        event->accept();
        return;
    }
    if (delta.x() != 0 && lanes) {
        jumpHorizontally(m_lanesH + delta.x());
    }
    // Accepted even when nothing moved, as with a sideways wheel over the header, so the canvas
    // does not handle it a second time.
    event->accept();
}

bool TimelineCanvas::pressOnLanes(QMouseEvent* event) {
    if (m_args.takeStartMs) {
        return false;
    }
    // The comparison is exact: the pan starts only when the middle button is the sole one held.
    if (m_shiftHeld && event->buttons() == Qt::MiddleButton) {
        m_panStartScroll = m_laidOut ? m_lanesH : 0;
        m_panStartX = event->globalPosition().x();
        m_follow.panning = true;
        updateCursors();
        return true;
    }
    return false;
}

bool TimelineCanvas::moveOnLanes(QMouseEvent* event) {
    // Only the flag counts here, so letting go of Shift does not end a pan that is under way.
    if (!m_follow.panning) {
        return false;
    }
    // Measured from the press in screen coordinates: starting at offset 300 and dragging 50 px to
    // the left gives 350, so the content follows the pointer.
    jumpHorizontally(m_panStartScroll - (event->globalPosition().x() - m_panStartX));
    return true;
}

bool TimelineCanvas::releaseOnLanes(QMouseEvent*) {
    if (!m_follow.panning) {
        return false;
    }
    m_follow.panning = false;
    updateCursors();
    return true;
}

void TimelineCanvas::updateCursors() {
    // The cursor of the item under the pointer: the playhead's handle, a block, its edge strips, a pill.
    const auto itemCursor = [this](ContentBox* box, bool lanes) -> std::optional<Qt::CursorShape> {
        if (!box->pointer || m_args.takeStartMs) {
            return std::nullopt;
        }
        // Hit tests run in content coordinates, so the box's scroll offsets are added to the
        // pointer position.
        const QPointF at = *box->pointer + QPointF(lanes ? m_lanesH : m_headerH, lanes ? m_lanesV : 0);
        return m_gestures->cursorFor(lanes ? m_scene->hitLanes(at.x(), at.y())
                                           : m_scene->hitHeader(at.x(), at.y()));
    };
    // A running pan comes first, then Shift, then the item under the pointer. The header box below
    // shows item cursors only.
    if (m_follow.panning) {
        m_lanesBox->setCursor(Qt::ClosedHandCursor);
    } else if (m_shiftHeld && !m_args.takeStartMs) {
        m_lanesBox->setCursor(Qt::OpenHandCursor);
    } else if (const auto shape = itemCursor(m_lanesBox, true)) {
        m_lanesBox->setCursor(*shape);
    } else {
        m_lanesBox->unsetCursor();
    }
    if (const auto shape = itemCursor(m_headerBox, false)) {
        m_headerBox->setCursor(*shape);
    } else {
        m_headerBox->unsetCursor();
    }
}

void TimelineCanvas::jumpHorizontally(double offset) {
    // The bar, the pan, the wheel and centring hand in unchecked offsets; the clamp here keeps
    // them within the content.
    m_lanesH = std::clamp(offset, 0.0, maxHorizontalOffset());
    syncHeader();
    m_lanesBox->update();
    m_horizontalBar->update();
}

void TimelineCanvas::scrollVertically(double offset) {
    // The offset is stored before the bar is set, so the bar's signal finds it already matching
    // and does not call back in.
    m_lanesV = std::clamp(offset, 0.0, maxVerticalOffset());
    m_verticalBar->setValue(static_cast<int>(std::lround(m_lanesV)));
    m_lanesBox->update();
    m_laneHeaders->setScroll(m_lanesV);
}

void TimelineCanvas::syncHeader() {
    if (!m_laidOut) {
        return;
    }
    m_headerH = std::clamp(m_lanesH, 0.0, maxHorizontalOffset());
    m_headerBox->update();
}

void TimelineCanvas::recentre() {
    // No repaint here: a scroll repaints what it moves, and a playhead that only moved has repainted its
    // strips.
    QTimer::singleShot(0, this, [this] { centreOnPlayhead(); });
}

void TimelineCanvas::centreOnPlayhead() {
    if (!m_laidOut) {
        return;
    }
    if (const auto target = m_follow.centreTarget(xOf(m_args.positionMs), m_geometry.viewportWidth,
                                                  maxHorizontalOffset(), m_lanesH)) {
        m_follow.jumping = true;
        jumpHorizontally(*target);
        m_follow.jumping = false;
        syncHeader();
    }
}

void TimelineCanvas::scrollGesture(bool dragging) {
    // Called with true when a bar drag begins and with false when it ends; the follow state
    // decides whether the view goes back to the playhead.
    if (m_follow.scrollGesture(dragging, following())) {
        recentre();
    }
}

void TimelineCanvas::setShiftHeld(bool held) {
    // Key repeats and an event seen by the filter for several receivers bring the same state
    // again; returning here spares a rebuild each time.
    if (held == m_shiftHeld) {
        return;
    }
    m_shiftHeld = held;
    // Shift arms the section cut: the section blocks change their cursor and show the cut line.
    rebuild();
    // Follows the rebuild because the item cursors come from hit tests on the new scene.
    updateCursors();
}

} // namespace vensara
