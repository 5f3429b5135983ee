/*
 * Keeps one row widget per laid-out lane and turns mouse input on it into page callbacks. A
 * rebuild enters through setRows, which matches rows to the layout by lane id, places them, then
 * refreshes each one; a row makes its buttons anew only when its computed set of controls differs.
 * Callbacks are looked up through args() when they are needed, so setRows has to run before a row
 * is refreshed, painted or pressed. A left press first passes the row's event filter, which
 * selects the lane, and then reaches the control. The state of a lane drag lives in the column,
 * and the grips only forward their mouse events to it.
 */
#include "lane_header_rows.h"

#include "design_theme.h"
#include "ds_button.h"
#include "ds_form_icons.h"
#include "ds_tooltip.h"
#include "gesture_router.h"
#include "timeline_painters.h"
#include "volume_knob.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace vensara {

using namespace lane_header;

namespace {

constexpr QRgb kGhostBox = 0xFF22262C;
constexpr double kInsetLeft = 8;
constexpr double kInsetRight = 10;
constexpr double kGripGap = 8;
constexpr double kFolderGap = 10;
constexpr int kButtonIconSize = 14;
constexpr int kGripIconSize = 16;
constexpr int kFolderIconSize = 16;
constexpr int kChevronSize = 18;

// Side in pixels of the grip, the fold button and the icon buttons. Both rebuildControls and
// layOutControls read it here, so a button's own size agrees with the slot it is given.
int buttonSize(bool narrow) {
    return narrow ? 20 : 24;
}

int controlGap(bool narrow) {
    return narrow ? 4 : 10;
}

// The upload icon of the import button: an arrow up onto a tray, white so that the button tints it.
QIcon uploadIcon() {
    // Drawn on a 64-pixel square, far larger than the kButtonIconSize asked of the button, so the
    // strokes have detail to spare.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(32, 40), QPointF(32, 10));
    painter.drawPolyline(QPolygonF({QPointF(18, 24), QPointF(32, 10), QPointF(46, 24)}));
    painter.drawPolyline(QPolygonF({QPointF(10, 42), QPointF(10, 54), QPointF(54, 54), QPointF(54, 42)}));
    // The painter has to let go of the pixmap before the icon takes a copy of it.
    painter.end();
    return QIcon(pixmap);
}

// Draws six dots around the centre of the square, two columns of three. At the 16-pixel icon size
// the unit is 1, so the dots sit 2.5 to either side and at -4.5, 0 and 4.5 vertically, with a
// radius of 1.6. The unit comes from kGripIconSize, so another square moves the dots without
// scaling them.
void paintGripIcon(QPainter& painter, const QRectF& square, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPointF c = square.center();
    const double unit = kGripIconSize / 16.0;
    // The step of 2 skips 0, which leaves the columns -1 and 1.
    for (int column = -1; column <= 1; column += 2) {
        for (int line = -1; line <= 1; ++line) {
            painter.drawEllipse(QPointF(c.x() + column * 2.5 * unit, c.y() + line * 4.5 * unit), 1.6 * unit,
                                1.6 * unit);
        }
    }
}

// Traces the outline on a 16-unit grid scaled by the square's width; the pen stays 1.4 wide at
// every scale.
void paintFolderIcon(QPainter& painter, const QRectF& square, const QColor& colour) {
    const double s = square.width() / 16;
    QPainterPath folder;
    folder.moveTo(square.left() + 1 * s, square.top() + 3 * s);
    folder.lineTo(square.left() + 6 * s, square.top() + 3 * s);
    folder.lineTo(square.left() + 7.5 * s, square.top() + 4.5 * s);
    folder.lineTo(square.left() + 15 * s, square.top() + 4.5 * s);
    folder.lineTo(square.left() + 15 * s, square.top() + 13 * s);
    folder.lineTo(square.left() + 1 * s, square.top() + 13 * s);
    folder.closeSubpath();
    painter.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(folder);
}

// The grip: drags its lane to a new place.
class LaneGrip : public QWidget {
public:
    LaneGrip(LaneHeaderRows* rows, LaneHeaderRow* row)
        : QWidget(row)
        , m_rows(rows)
        , m_row(row) {
        // The id can be fixed at construction because a row serves the same lane id for its whole
        // life.
        setObjectName(QStringLiteral("lane-grip-") + QString::fromStdString(row->lane().id));
        setCursor(Qt::OpenHandCursor);
        new DsToolTip(this, QStringLiteral("Drag to reorder"), kTooltipDelayMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fades the grip of the lane being dragged. gripMoved and endLaneDrag repaint the grips
        // when that state changes.
        if (m_rows->draggedLaneId() == m_row->lane().id) {
            painter.setOpacity(0.3);
        }
        const double side = kGripIconSize;
        paintGripIcon(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                      m_row->laneColour().darker(160));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_rows->gripPressed(m_row->lane().id, event->globalPosition(), event->position());
        }
    }
    // Qt keeps sending moves to the widget that was pressed, even outside its bounds, so the grip
    // hears the whole drag. Global positions let the column work in its own coordinates.
    void mouseMoveEvent(QMouseEvent* event) override { m_rows->gripMoved(event->globalPosition()); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_rows->gripReleased(event->globalPosition());
        }
    }

private:
    LaneHeaderRows* m_rows;
    LaneHeaderRow* m_row;
};

// The lane's name, with a folder before a group lane's; a double-click renames the lane.
class LaneName : public QWidget {
public:
    LaneName(LaneHeaderRows* rows, LaneHeaderRow* row)
        : QWidget(row)
        , m_rows(rows)
        , m_row(row) {
        setObjectName(QStringLiteral("lane-name"));
        new DsToolTip(this, QStringLiteral("Double-click to rename"), kTooltipDelayMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QColor colour = m_row->laneColour();
        double x = 0;
        if (m_row->controls().folder) {
            paintFolderIcon(painter,
                            QRectF(0, (height() - kFolderIconSize) / 2.0, kFolderIconSize, kFolderIconSize),
                            colour);
            // With a folder the text starts at 16 + 10 = 26 pixels, and the name is elided to the
            // width that remains.
            x = kFolderIconSize + kFolderGap;
        }
        const QFont font = dsFont(11);
        const QRectF text(x, 0, width() - x, height());
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(QString::fromStdString(m_row->lane().name),
                                                        Qt::ElideRight, text.width()));
    }

    // Accepting the press keeps Qt from passing it on to the row, whose filter has already
    // reported the selection.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // The second press of a double-click arrives as its own event type, which the row's filter
    // does not look for, so the lane is not selected a second time.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            callPage(m_rows->args().onRenameLane, m_row->lane());
        }
    }

private:
    LaneHeaderRows* m_rows;
    LaneHeaderRow* m_row;
};

// The compact chevron button that folds and unfolds the lane.
class FoldButton : public QWidget {
public:
    FoldButton(LaneHeaderRows* rows, LaneHeaderRow* row)
        : QWidget(row)
        , m_rows(rows)
        , m_row(row) {
        setObjectName(QStringLiteral("lane-fold"));
        // Reads the row's controls once, so the row must have stored them before it makes this
        // button, as refresh does.
        new DsToolTip(this, QString::fromStdString(row->controls().foldTooltip), kTooltipDelayMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        const double h = kChevronSize / 4.0;
        painter.setPen(QPen(QColor(m_hovered ? ds::kBodyText : ds::kIcon), 2, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        // Here h is 18 / 4 = 4.5. A collapsed lane's chevron is 4.5 wide and 9 high and points
        // right; an open lane's is 9 wide and 4.5 high and points down.
        if (m_row->lane().collapsed) {
            painter.drawPolyline(QPolygonF({QPointF(c.x() - h / 2, c.y() - h), QPointF(c.x() + h / 2, c.y()),
                                            QPointF(c.x() - h / 2, c.y() + h)}));
        } else {
            painter.drawPolyline(QPolygonF({QPointF(c.x() - h, c.y() - h / 2), QPointF(c.x(), c.y() + h / 2),
                                            QPointF(c.x() + h, c.y() - h / 2)}));
        }
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void enterEvent(QEnterEvent*) override {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        m_hovered = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only inside the button, so a press can be called off by moving away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            callPage(m_rows->args().onToggleCollapse, m_row->lane());
        }
    }

private:
    LaneHeaderRows* m_rows;
    LaneHeaderRow* m_row;
    bool m_hovered = false;
};

// The strip along the row's bottom that drags the lane's height.
class HeightStrip : public QWidget {
public:
    HeightStrip(LaneHeaderRows* rows, LaneHeaderRow* row, std::function<double()> floor)
        : QWidget(row)
        , m_rows(rows)
        , m_row(row)
        , m_floor(std::move(floor)) {
        setObjectName(QStringLiteral("lane-height"));
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // Global y, because the strip moves with the row's bottom edge while the height
            // changes, and a local y would shift under the pointer.
            m_pressY = event->globalPosition().y();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_pressY) {
            return;
        }
        const double y = event->globalPosition().y();
        // The first move past the slop only starts the drag, so the distance covered until then is
        // not added. With a press at y 300 and the slop passed at 310, a next move to 315 gives a
        // step of 5, not 15.
        if (!m_lastY) {
            if (std::abs(y - *m_pressY) <= kDragSlop) {
                return;
            }
            // A new drag starts from the lane's current height.
            m_lastY = y;
            m_height = m_row->rowHeight();
            return;
        }
        // The running height is kept here instead of being read back from the row, so the steps
        // add up whether or not a rebuild has applied the last one. The floor is asked for at each
        // step.
        m_height = draggedHeight(m_height, y - *m_lastY, m_floor());
        m_lastY = y;
        callPage(m_rows->args().onLaneHeight, m_row->lane(), m_height);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        // m_lastY is set only once the slop has been passed, so a plain click on the strip ends
        // without a callback. It is read before the reset, and the state is cleared before the
        // page is called, so a rebuild from there finds no drag here.
        const bool dragged = m_lastY.has_value();
        m_pressY.reset();
        m_lastY.reset();
        if (dragged) {
            callPage(m_rows->args().onLaneHeightEnd);
        }
    }

private:
    LaneHeaderRows* m_rows;
    LaneHeaderRow* m_row;
    std::function<double()> m_floor;
    // Set while the left button is held on the strip; m_lastY is set as well once the press has
    // become a drag.
    std::optional<double> m_pressY;
    std::optional<double> m_lastY;
    double m_height = 0;
};

// The floating label of a lane drag.
class LaneGhost : public QWidget {
public:
    // Margin on each side of the box that leaves room for the shadow. gripMoved subtracts it so
    // that the box, not the widget's corner, follows the pointer.
    static constexpr double kShadow = 6;

    LaneGhost(QWidget* parent, QString name, QColor colour)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_colour(colour) {
        setObjectName(QStringLiteral("lane-ghost"));
        // The ghost lies under the pointer, so mouse events have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF metrics(dsFont(11));
        // The 24 and 14 are the text padding of 12 at each side and 7 above and below that
        // paintEvent takes off again. A name 50 wide gives 50 + 24 + 12 = 86 pixels.
        resize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_name) + 24 + 2 * kShadow)),
               static_cast<int>(std::ceil(metrics.height() + 14 + 2 * kShadow)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        // Stacks three faint rectangles, the largest first, so the shadow darkens towards the box.
        // The largest reaches 3 to the sides, 1 above and 5 below, which stays within the margin
        // of 6.
        for (int i = 3; i >= 1; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 30));
            painter.drawRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), 3 + i, 3 + i);
        }
        painter.setBrush(QColor(kGhostBox));
        painter.setPen(QPen(QColor(kSelectedStripe), 1));
        // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setFont(dsFont(11));
        painter.setPen(m_colour);
        painter.drawText(box.adjusted(12, 7, -12, -7), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_name);
    }

private:
    QString m_name;
    QColor m_colour;
};

} // namespace

void useCanvasTooltipDelay(QWidget* control) {
    // Looks at direct children only, so the tooltips of widgets nested deeper keep their own
    // delay.
    for (DsToolTip* tip : control->findChildren<DsToolTip*>(Qt::FindDirectChildrenOnly)) {
        tip->setDelayMs(kTooltipDelayMs);
    }
}

LaneHeaderRow::LaneHeaderRow(LaneHeaderRows* rows, TimelineLane lane)
    : QWidget(rows)
    , m_rows(rows)
    , m_lane(std::move(lane)) {
    setObjectName(QStringLiteral("lane-row-") + QString::fromStdString(m_lane.id));
    // The grip and the name last as long as the row; the other controls come with the first
    // refresh. The grip reads the lane's id while it is constructed, so m_lane has to be set by
    // then.
    m_grip = new LaneGrip(rows, this);
    m_name = new LaneName(rows, this);
    watch(m_grip);
    watch(m_name);
}

// Looks the colour up in the page's palette at each call, so a changed palette shows at the next
// paint without a rebuild of the controls.
QColor LaneHeaderRow::laneColour() const {
    return colourOf(m_rows->args().palette.of(m_lane.id));
}

void LaneHeaderRow::watch(QWidget* child) {
    child->installEventFilter(this);
}

bool LaneHeaderRow::eventFilter(QObject*, QEvent* event) {
    // A press anywhere on the row, its controls included, selects the lane before the control acts.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        callPage(m_rows->args().onSelectLane, m_lane);
    }
    // False lets the event go on to the control, which then acts on a lane already reported as
    // selected.
    return false;
}

void LaneHeaderRow::mousePressEvent(QMouseEvent* event) {
    // A press that a control let through was already seen by the filter.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) {
        callPage(m_rows->args().onSelectLane, m_lane);
    }
}

void LaneHeaderRow::refresh(const TimelineLane& lane, double rowHeight, int eventDepth) {
    // The lane, height and event depth are stored first because rebuildControls and the height
    // strip's floor read them from the row.
    m_lane = lane;
    m_rowHeight = rowHeight;
    m_eventDepth = eventDepth;
    const TimelineCanvasArgs& args = m_rows->args();
    RowControls controls =
        rowControls(lane, args.lanes, rowHeight, m_rows->narrow(), args.recordingLaneId,
                    {static_cast<bool>(args.onAddAudioSublane), static_cast<bool>(args.onAddBackingSublane)});
    // m_built forces the first build even if the computed controls equal the default ones. Later
    // refreshes with equal controls keep the widgets and only hand the knob its new volume, so a
    // control in use is not replaced.
    if (!m_built || controls != m_controls) {
        m_controls = std::move(controls);
        rebuildControls();
    } else if (auto* knob = qobject_cast<VolumeKnob*>(m_knob)) {
        knob->setValue(lane.volume);
    }
    QWidget::update();
    m_grip->update();
    m_name->update();
}

void LaneHeaderRow::rebuildControls() {
    m_built = true;
    // A control may be the one whose handler is running now: it goes once that handler has returned.
    for (QWidget** control : {&m_record, &m_import, &m_add, &m_knob, &m_fold, &m_strip}) {
        if (*control) {
            (*control)->hide();
            (*control)->deleteLater();
            *control = nullptr;
        }
    }
    const bool narrow = m_rows->narrow();
    const DsIconButtonOptions button{.size = buttonSize(narrow), .iconSize = kButtonIconSize};
    // Copied so that the handlers own the id they pass on. They fetch the callbacks through args()
    // at the press, so callbacks replaced by a later rebuild are used without remaking the
    // buttons.
    const std::string id = m_lane.id;
    if (m_controls.record) {
        DsIconButtonOptions options = button;
        options.kind = m_controls.recording ? DsButtonKind::danger : DsButtonKind::normal;
        options.tooltip = QString::fromStdString(m_controls.recordTooltip);
        // Stays empty when recording is not enabled; the button is still made, with its tooltip.
        std::function<void()> onPressed;
        if (m_controls.recordEnabled) {
            onPressed = [this, id] { callPage(m_rows->args().onToggleRecord, id); };
        }
        m_record = new DsIconButton(dsIcon(m_controls.recording ? DsIconShape::stop : DsIconShape::recordDot),
                                    std::move(onPressed), options, this);
        m_record->setObjectName(QStringLiteral("lane-record"));
    }
    if (m_controls.import) {
        DsIconButtonOptions options = button;
        options.tooltip = QStringLiteral("Import audio onto a new lane");
        // Passes the fixed id "backing", whereas the add button's importAudio action below sends
        // this lane's own id to the same callback.
        m_import = new DsIconButton(
            uploadIcon(), [this] { callPage(m_rows->args().onImportAudio, std::string("backing")); }, options,
            this);
        m_import->setObjectName(QStringLiteral("lane-import"));
    }
    if (m_controls.add) {
        DsIconButtonOptions options = button;
        options.tooltip = QString::fromStdString(m_controls.addTooltip);
        m_add = new DsIconButton(
            dsIcon(DsIconShape::plus),
            [this, id, action = *m_controls.add] {
                const TimelineCanvasArgs& args = m_rows->args();
                switch (action) {
                case LaneAdd::audioSublane:
                    callPage(args.onAddAudioSublane);
                    break;
                case LaneAdd::backingSublane:
                    callPage(args.onAddBackingSublane);
                    break;
                case LaneAdd::event:
                    callPage(args.onAddEvent);
                    break;
                case LaneAdd::audioCue:
                    callPage(args.onAddAudioCue);
                    break;
                case LaneAdd::lyric:
                    callPage(args.onAddLyric);
                    break;
                case LaneAdd::chord:
                    callPage(args.onAddChord);
                    break;
                case LaneAdd::importAudio:
                    callPage(args.onImportAudio, id);
                    break;
                }
            },
            options, this);
        m_add->setObjectName(QStringLiteral("lane-add"));
    }
    // A size of 0 means no knob, though layOutControls may still hold its place through knobSpace.
    if (m_controls.knobSize > 0) {
        m_knob = new VolumeKnob(
            m_lane.volume, [this](double v) { callPage(m_rows->args().onLaneVolume, m_lane, v); },
            [this] { callPage(m_rows->args().onVolumeEnd); }, QString::fromStdString(m_controls.knobLabel),
            m_controls.knobSize, this);
        m_knob->setObjectName(QStringLiteral("lane-knob"));
    }
    if (m_controls.fold) {
        m_fold = new FoldButton(m_rows, this);
    }
    if (m_controls.heightStrip) {
        // A function rather than a number, so that an event depth changed by a later refresh
        // counts even when the strip is kept.
        m_strip = new HeightStrip(m_rows, this, [this] { return floorFor(m_lane.id, m_eventDepth); });
    }
    for (QWidget* control : {m_record, m_import, m_add, m_knob, m_fold, m_strip}) {
        if (control) {
            watch(control);
            useCanvasTooltipDelay(control);
            // A child added to a row that is already visible stays hidden until it is shown.
            control->show();
        }
    }
    // Called directly because a row whose size has not changed gets no resize event.
    layOutControls();
}

void LaneHeaderRow::resizeEvent(QResizeEvent*) {
    layOutControls();
}

// Fills the row from both ends and gives the name what is left. In a wide row of 300 by 40 with a
// knob of 28 and only the add button, the grip takes x 8 to 32, the fold button 266 to 290, the
// knob 228 to 256 and the add button 194 to 218, so the name runs from 40 to 194.
void LaneHeaderRow::layOutControls() {
    const bool narrow = m_rows->narrow();
    const int w = width();
    const int h = height();
    const int gap = controlGap(narrow);
    const int size = buttonSize(narrow);
    const auto centred = [h](int side) { return (h - side) / 2; };

    int left = static_cast<int>(kInsetLeft);
    m_grip->setGeometry(left, centred(size), size, size);
    left += size + static_cast<int>(kGripGap);

    int right = w - static_cast<int>(kInsetRight);
    // The fold button's slot is taken off even when the lane has none, so the controls to its left
    // keep their places from row to row.
    right -= size;
    if (m_fold) {
        m_fold->setGeometry(right, centred(size), size, size);
    }
    right -= gap;
    // Without a knob, knobSpace decides how much room stays empty in its place.
    const int knobSide = m_controls.knobSize > 0 ? m_controls.knobSize : m_controls.knobSpace;
    right -= knobSide;
    if (m_knob) {
        m_knob->setGeometry(right, centred(knobSide), knobSide, knobSide);
    }
    // Placed from right to left, so on screen they read record, import, add. An absent button
    // takes no room.
    for (QWidget* button : {m_add, m_import, m_record}) {
        if (button) {
            right -= gap + size;
            button->setGeometry(right, centred(size), size, size);
        }
    }
    // The clamps keep the size from going negative when the row is too small for its controls.
    m_name->setGeometry(left, 3, std::max(right - left, 0), std::max(h - 6, 0));
    if (m_strip) {
        m_strip->setGeometry(0, h - static_cast<int>(kHeightStrip), w, static_cast<int>(kHeightStrip));
        // The strip spans the full width and can overlap the other controls, so it has to be on
        // top to get the presses there.
        m_strip->raise();
    }
}

void LaneHeaderRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF r = rect();
    painter.fillRect(r, QColor(canvas_colours::kHeaderColumn));
    if (m_rows->dropTargetId() == m_lane.id) {
        QColor wash(kSelectedStripe);
        wash.setAlpha(38);
        painter.fillRect(r, wash);
        painter.setPen(QPen(QColor(kSelectedStripe), 1));
        // The bottom edge is drawn in one pixel further than the others so that it stays clear of
        // the row line.
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -1.5));
    }
    // The bottom of a QRectF is its full height, so in a row 40 high the line fills the pixel row
    // at 39.
    painter.fillRect(QRectF(0, r.bottom() - 0, r.width(), 1).translated(0, -1),
                     QColor(canvas_colours::kRowLine));
    if (m_rows->args().selectedLaneId == m_lane.id) {
        painter.fillRect(QRectF(0, 0, 3, r.height()), QColor(kSelectedStripe));
    }
}

LaneHeaderRows::LaneHeaderRows(std::function<void(QWheelEvent*)> onWheel, QWidget* parent)
    : QWidget(parent)
    , m_onWheel(std::move(onWheel)) {
    setObjectName(QStringLiteral("laneHeaders"));
    // Promises Qt that the widget paints every pixel itself, which paintEvent keeps by filling the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LaneHeaderRows::~LaneHeaderRows() {
    // The ghost is a child of the window, not of this widget, so Qt would not remove it along with
    // the rows. The QPointer is null if the window has already deleted it.
    delete m_ghost;
}

LaneHeaderRow* LaneHeaderRows::row(const std::string& laneId) const {
    // Uses find because indexing the map would add an empty entry for an unknown id.
    const auto it = m_rows.find(laneId);
    return it == m_rows.end() ? nullptr : it->second;
}

void LaneHeaderRows::setRows(const TimelineCanvasArgs& args, const LaneLayout& layout, bool narrow,
                             double offset) {
    m_args = &args;
    m_scroll = offset;
    m_layout = layout.rows();
    m_eventDepth = layout.eventDepth();
    const bool narrowChanged = narrow != m_narrow;
    m_narrow = narrow;
    // Rows still wanted move from m_rows to `kept`, so what remains in m_rows belongs to lanes
    // that are gone. With rows a, b, c and a layout of a, c, d, the rows a and c move over, d is
    // made and b is dropped. This relies on each lane id appearing once in the layout.
    std::map<std::string, LaneHeaderRow*> kept;
    for (const LaneRow& r : m_layout) {
        LaneHeaderRow* row = this->row(r.lane.id);
        // A change between narrow and wide replaces every row, since the button sizes and gaps
        // depend on it.
        if (!row || narrowChanged) {
            if (row) {
                row->hide();
                row->deleteLater();
            }
            row = new LaneHeaderRow(this, r.lane);
            row->show();
        }
        m_rows.erase(r.lane.id);
        kept[r.lane.id] = row;
    }
    for (auto& [id, gone] : m_rows) {
        // Hidden now but deleted later, because the rebuild may have been started by a handler of
        // this very row.
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);
    // A lane drag whose grip went away with its row can never be let go: it is over.
    if (m_pressedGrip && !row(*m_pressedGrip)) {
        endLaneDrag();
    }
    // Comes after m_rows is replaced, since it looks up a row for each layout entry, and before
    // the refresh, so that rebuilt controls are placed in a row of the new size.
    layOutRows();
    for (const LaneRow& r : m_layout) {
        m_rows[r.lane.id]->refresh(r.lane, r.height, m_eventDepth);
    }
    update();
}

void LaneHeaderRows::setScroll(double offset) {
    m_scroll = offset;
    layOutRows();
}

void LaneHeaderRows::layOutRows() {
    for (const LaneRow& r : m_layout) {
        LaneHeaderRow* row = m_rows[r.lane.id];
        const int indent = isFamilyLane(r.lane.id) ? 0 : static_cast<int>(kSublaneIndent);
        // Rounds both edges rather than the height, so neighbouring rows meet without a gap. A row
        // at 10.4 with height 30.4 runs from 10 to 41, and the next one, at 40.8, starts at 41.
        const int top = static_cast<int>(std::lround(r.top - m_scroll));
        const int bottom = static_cast<int>(std::lround(r.top + r.height - m_scroll));
        row->setGeometry(indent, top, width() - indent, bottom - top);
    }
}

void LaneHeaderRows::wheelEvent(QWheelEvent* event) {
    // The rows do not handle the wheel themselves, so Qt passes their wheel events up to here.
    m_onWheel(event);
}

void LaneHeaderRows::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shows where no row lies: left of indented rows and below the last one.
    painter.fillRect(rect(), QColor(canvas_colours::kHeaderColumn));
}

std::optional<std::string> LaneHeaderRows::rowIdAt(QPointF global) const {
    const QPointF at = mapFromGlobal(global);
    if (at.x() < 0 || at.x() >= width()) {
        return std::nullopt;
    }
    // Adding the scroll offset turns the widget's y into a layout y. Each row owns its top edge
    // but not its bottom one: with rows at 0 to 40 and 40 to 80 and a scroll of 25, a pointer at y
    // 15 gives 40 and hits the second.
    const double y = at.y() + m_scroll;
    for (const LaneRow& r : m_layout) {
        if (y >= r.top && y < r.top + r.height) {
            return r.lane.id;
        }
    }
    return std::nullopt;
}

void LaneHeaderRows::gripPressed(const std::string& laneId, QPointF global, QPointF grabOffset) {
    // Only notes the press; the drag begins in gripMoved once the pointer has gone further than
    // the slop.
    m_pressedGrip = laneId;
    m_pressAt = global;
    m_grabOffset = grabOffset;
}

void LaneHeaderRows::gripMoved(QPointF global) {
    if (!m_pressedGrip) {
        return;
    }
    if (!m_draggedLaneId) {
        if (std::hypot(global.x() - m_pressAt.x(), global.y() - m_pressAt.y()) <= kDragSlop) {
            return;
        }
        // The row may have gone since the press, in which case the press is forgotten.
        LaneHeaderRow* dragged = row(*m_pressedGrip);
        if (!dragged) {
            m_pressedGrip.reset();
            return;
        }
        m_draggedLaneId = m_pressedGrip;
        // Made a child of the window so that the label can float beyond the column's edges.
        m_ghost =
            new LaneGhost(window(), QString::fromStdString(dragged->lane().name), dragged->laneColour());
        m_ghost->show();
        m_ghost->raise();
        for (auto& [id, r] : m_rows) {
            r->setCursor(Qt::ClosedHandCursor);
            // A grip has a cursor of its own, which would hide the one set on its row.
            r->grip()->setCursor(Qt::ClosedHandCursor);
            r->grip()->update();
        }
    }
    // The ghost keeps the offset at which the grip was grabbed (its box, inside the shadow margin).
    const QPointF topLeft =
        window()->mapFromGlobal(global) - m_grabOffset - QPointF(LaneGhost::kShadow, LaneGhost::kShadow);
    // With the pointer at (200, 150) in the window and a grab offset of (5, 9), the widget goes to
    // (189, 135) and its box to (195, 141), which leaves the pointer 5 and 9 inside the box.
    m_ghost->move(topLeft.toPoint());
    std::optional<std::string> target = rowIdAt(global);
    if (target && !canReorderLane(*m_draggedLaneId, *target)) {
        target.reset();
    }
    // Repaints only when the target changes, and then just the row that loses the highlight and
    // the one that gains it.
    if (target != m_dropTargetId) {
        if (m_dropTargetId) {
            // A rebuild during the drag may have removed the old target's row. The new target
            // comes from the current layout, whose lanes all have rows.
            if (LaneHeaderRow* old = row(*m_dropTargetId)) {
                old->update();
            }
        }
        m_dropTargetId = std::move(target);
        if (m_dropTargetId) {
            row(*m_dropTargetId)->update();
        }
    }
}

void LaneHeaderRows::gripReleased(QPointF global) {
    if (!m_draggedLaneId) {
        m_pressedGrip.reset();
        return;
    }
    // Runs one more move so that the target matches the place of release, not that of the last
    // move event.
    gripMoved(global);
    // Copied because endLaneDrag clears both. The drag ends before the page is called, so a
    // rebuild from the callback finds no drag under way.
    const std::string dragged = *m_draggedLaneId;
    const std::optional<std::string> target = m_dropTargetId;
    endLaneDrag();
    if (target) {
        callPage(m_args->onReorderLane, dragged, *target);
    }
}

// Also called by setRows when the pressed grip's row is gone. The ids are cleared before the
// repaints, so the rows and grips draw without the highlight and the fading.
void LaneHeaderRows::endLaneDrag() {
    m_pressedGrip.reset();
    m_draggedLaneId.reset();
    m_dropTargetId.reset();
    delete m_ghost;
    for (auto& [id, r] : m_rows) {
        r->unsetCursor();
        r->grip()->setCursor(Qt::OpenHandCursor);
        r->grip()->update();
        r->update();
    }
}

} // namespace vensara
