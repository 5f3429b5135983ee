// The rotary control for a value from 0 to 1: a ring round a knob face, dragged vertically.
#pragma once

#include "ds_displays.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vensara {

class DsToolTip;

// Paints the ring: the track and the value's arc.
void paintKnobRing(QPainter& painter, const QRectF& square, double value);

class VolumeKnob : public QWidget {
    Q_OBJECT
public:
    VolumeKnob(double value, std::function<void(double)> onChanged, std::function<void()> onChangeEnd,
               QString label, int size, QWidget* parent = nullptr);

    // The owner gives back the value it was told, so that a drag accumulates.
    void setValue(double value);
    double value() const { return m_value; }
    QString label() const { return m_label; }
    // The accessibility steps ("Volume up", "Volume down"): a value 0.05 higher or lower, reported without
    // ending a change. Assistive technology reaches them, the label and the value text through the knob's
    // accessible interface.
    void stepUp();
    void stepDown();
    QString accessibleValueText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showValue();

    double m_value;
    std::function<void(double)> m_onChanged;
    std::function<void()> m_onChangeEnd;
    QString m_label;
    DsKnobFace* m_face;
    DsPixmapCache m_ring;
    std::optional<double> m_pressY;
    std::optional<double> m_lastDragY;
    DsToolTip* m_toolTip;
};

} // namespace vensara
