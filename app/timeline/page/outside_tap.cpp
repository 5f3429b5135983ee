#include "outside_tap.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

namespace vensara {

class OutsideTap::Presses : public QObject {
public:
    explicit Presses(OutsideTap& owner)
        : m_owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            m_owner.pressed(watched);
        }
        return false;
    }

private:
    OutsideTap& m_owner;
};

OutsideTap::OutsideTap(QWidget* field, std::function<void()> onTap)
    : QObject(field)
    , m_field(field)
    , m_onTap(std::move(onTap))
    , m_presses(std::make_unique<Presses>(*this)) {
    field->installEventFilter(this);
}

OutsideTap::~OutsideTap() = default;

bool OutsideTap::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field) {
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        qApp->installEventFilter(m_presses.get());
    } else if (event->type() == QEvent::FocusOut) {
        qApp->removeEventFilter(m_presses.get());
        // A press on something that takes the focus itself takes it from the field before anyone sees the
        // press.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason && m_onTap) {
            m_onTap();
        }
    }
    return false;
}

void OutsideTap::pressed(QObject* target) {
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget == nullptr || widget == m_field || m_field->isAncestorOf(widget) || !m_field->hasFocus()) {
        return;
    }
    // Not for a mouse reason, so the owner hears of it once, here.
    m_field->clearFocus();
    if (m_onTap) {
        m_onTap();
    }
}

} // namespace vensara
