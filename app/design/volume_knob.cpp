/*
 * Draws a round volume control and turns vertical drags, double clicks and accessibility steps
 * into proposed values. A proposal goes to the owner through the change callback and is not stored
 * here; the knob moves only when the owner calls setValue, which refreshes the face, the cached
 * ring and the tooltip together. The end callback follows a drag or a double click, but not an
 * accessibility step. Since each drag movement is applied to the current value, the owner has to
 * give values back during the drag for them to add up.
 */
#include "volume_knob.h"

#include "design_theme.h"
#include "ds_tooltip.h"
#include "knob_geometry.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <mutex>

namespace vensara {

namespace {
// Total difference between knob and face size, half on each side: a 34 pixel knob has a 28 pixel
// face at (3, 3).
constexpr int kFaceInset = 6;
// Movement that turns a press into a drag, as for a precise pointer.
constexpr double kDragSlop = 1;
// What assistive technology sees of a knob: its label, its value in percent, and the steps up and down.
class AccessibleKnob : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleKnob(VolumeKnob* knob)
        : QAccessibleWidget(knob, QAccessible::Dial) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return knob()->label();
        case QAccessible::Value:
            return knob()->accessibleValueText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // The caller treats the returned void pointer as a value interface, so it must point at that
    // base part of the object; the cast adjusts the address, which a plain this would not.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString& action) const override {
        if (action == increaseAction()) {
            return QStringLiteral("Volume up");
        }
        if (action == decreaseAction()) {
            return QStringLiteral("Volume down");
        }
        return QAccessibleWidget::localizedActionDescription(action);
    }
    // Steps go through the owner's callback like a drag does, and an unknown action is ignored.
    void doAction(const QString& action) override {
        if (action == increaseAction()) {
            knob()->stepUp();
        } else if (action == decreaseAction()) {
            knob()->stepDown();
        }
    }

    QVariant currentValue() const override { return knob()->value(); }
    // A value written directly is ignored; assistive technology changes the volume through the two
    // actions.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    // Must agree with the step of knobSteppedValue, which moves 0.5 to 0.55.
    QVariant minimumStepSize() const override { return 0.05; }

private:
    VolumeKnob* knob() const { return static_cast<VolumeKnob*>(widget()); }
};

// Qt asks with the class name from the meta-object, so the namespace is part of the match. Null
// leaves other classes to Qt's remaining factories.
QAccessibleInterface* accessibleKnob(const QString& className, QObject* object) {
    if (className == QLatin1String("vensara::VolumeKnob")) {
        return new AccessibleKnob(static_cast<VolumeKnob*>(object));
    }
    return nullptr;
}

} // namespace

void paintKnobRing(QPainter& painter, const QRectF& square, double value) {
    // One pixel is half the pen width, so the stroke stays inside the square: a width of 34 gives
    // radius 16 and an outer edge at 17.
    const double radius = square.width() / 2 - 1;
    const QRectF circle(square.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    // Qt's angles run counter-clockwise in sixteenths of a degree; ours run clockwise on screen.
    const auto arc = [&](const QColor& colour, double sweep) {
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        // Negating both start and sweep turns the direction round: a sweep of 135 degrees becomes
        // -2160 sixteenths.
        painter.drawArc(circle, static_cast<int>(std::lround(-kKnobRingStart * 16)),
                        static_cast<int>(std::lround(-sweep * 16)));
    };
    painter.setBrush(Qt::NoBrush);
    arc(QColor(0xFF15181C), kKnobRingSweep);
    // At 0 only the track is drawn, so no round cap in the value colour can show at the start.
    if (value != 0) {
        arc(QColor(ds::kPrimary), knobRingValueSweep(value));
    }
}

VolumeKnob::VolumeKnob(double value, std::function<void(double)> onChanged, std::function<void()> onChangeEnd,
                       QString label, int size, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_onChanged(std::move(onChanged))
    , m_onChangeEnd(std::move(onChangeEnd))
    , m_label(std::move(label))
    , m_face(new DsKnobFace(value, size - kFaceInset, QColor(ds::kNeedle), this))
    , m_toolTip(new DsToolTip(this, {})) {
    static std::once_flag accessible;
    // The factory serves the whole process, so the first knob installs it and later ones skip
    // this.
    std::call_once(accessible, [] { QAccessible::installFactory(accessibleKnob); });
    setFixedSize(size, size);
    m_face->move(kFaceInset / 2, kFaceInset / 2);
    // The face covers most of the knob; letting events through makes the knob receive them
    // directly, in its own coordinates.
    m_face->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::SizeVerCursor);
    showValue();
}

// Does not call the change callback, so the owner may call this from inside that callback without
// a loop.
void VolumeKnob::setValue(double value) {
    if (value == m_value) {
        return;
    }
    m_value = value;
    m_face->setValue(value);
    // The stale check is given only size and pixel ratio, so a new value has to drop the cached
    // ring here or the old arc would stay.
    m_ring.invalidate();
    showValue();
    update();
}

void VolumeKnob::showValue() {
    m_toolTip->setText(knobTooltip(m_label, m_value));
}

QString VolumeKnob::accessibleValueText() const {
    return QString::number(knobPercent(m_value)) + QStringLiteral("%");
}

void VolumeKnob::stepUp() {
    // An owner may pass no callback, and calling an empty std::function throws.
    if (m_onChanged) {
        m_onChanged(knobSteppedValue(m_value, 1));
    }
}

void VolumeKnob::stepDown() {
    if (m_onChanged) {
        m_onChanged(knobSteppedValue(m_value, -1));
    }
}

void VolumeKnob::paintEvent(QPaintEvent*) {
    const double dpr = devicePixelRatioF();
    if (m_ring.stale(size(), dpr)) {
        // The block ends this painter before the pixmap is drawn onto the widget below.
        QPainter ring(&m_ring.pixmap());
        ring.setRenderHint(QPainter::Antialiasing);
        paintKnobRing(ring, QRectF(rect()), m_value);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_ring.pixmap());
}

void VolumeKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressY = event->position().y();
        // A press with no last drag position means held but not yet dragging; the release uses
        // this to tell a click from a drag.
        m_lastDragY.reset();
    }
    QWidget::mousePressEvent(event);
}

void VolumeKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressY) {
        return;
    }
    const double y = event->position().y();
    if (!m_lastDragY) {
        if (std::abs(y - *m_pressY) < kDragSlop) {
            return;
        }
        // The drag counts from the press, so the movement spent on the threshold is not lost: a
        // press at 17 and a first move to 5 give dy = -12, or +0.1.
        m_lastDragY = *m_pressY;
    }
    const double dy = y - *m_lastDragY;
    // Updated on each move, so dy covers only the distance since the previous one.
    m_lastDragY = y;
    if (m_onChanged) {
        m_onChanged(knobDraggedValue(m_value, dy));
    }
}

void VolumeKnob::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressY) {
        return;
    }
    // Read before the resets below, which would lose it.
    const bool dragged = m_lastDragY.has_value();
    m_pressY.reset();
    m_lastDragY.reset();
    if (dragged && m_onChangeEnd) {
        m_onChangeEnd();
    }
}

void VolumeKnob::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Qt delivers the second press of a double click here instead of to mousePressEvent. With no
    // press position kept, the release that follows returns early and the end is reported once.
    m_pressY.reset();
    m_lastDragY.reset();
    if (m_onChanged) {
        m_onChanged(1.0);
    }
    if (m_onChangeEnd) {
        m_onChangeEnd();
    }
}

} // namespace vensara
