/*
 * Shows a text bubble near a widget some time after the pointer enters it. An event filter on the
 * target starts a one-shot timer, whose timeout builds and places a popup window; leaving,
 * pressing, hiding or deactivating stops the timer and removes the popup. Each popup is built
 * anew, since its text and size are fixed at construction.
 */
#include "ds_tooltip.h"

#include "ds_paint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace vensara {

namespace {

constexpr int kShadowRoom = 6;
constexpr double kPaddingX = 8;
constexpr double kPaddingY = 4;
constexpr int kGapBelowTarget = 4;

QFont tooltipFont() {
    return dsFont(10);
}

class ToolTipPopup : public QWidget {
public:
    ToolTipPopup(QWidget* owner, QString text)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
        , m_text(std::move(text)) {
        // Keeps the margin around the box see-through, so that only the shadow shows there.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(tooltipFont());
        const QFontMetricsF metrics(font());
        const QSizeF box(metrics.horizontalAdvance(m_text) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY);
        // Rounded up so that the text is not cut: a box 66.3 wide gives 67 + 12 = 79.
        setFixedSize(static_cast<int>(std::ceil(box.width())) + 2 * kShadowRoom,
                     static_cast<int>(std::ceil(box.height())) + 2 * kShadowRoom);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
        QPainterPath path;
        path.addRoundedRect(box, 5, 5);
        dsPaintBlurredPath(painter, path, dsWithOpacity(0xFF000000, 0.5), dsBlurSigma(6), QPointF(0, 2));
        painter.fillPath(path, QColor(ds::kTooltipBox));
        painter.setPen(QPen(QColor(ds::kTooltipBorder), 1));
        // The half-pixel inset centres the one-pixel line on whole pixels, inside the filled box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(QColor(ds::kTooltipText));
        painter.drawText(box, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

DsToolTip::DsToolTip(QWidget* target, QString text, int delayMs)
    : QObject(target)
    , m_target(target)
    , m_text(std::move(text)) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_delay, &QTimer::timeout, this, &DsToolTip::show);
    target->installEventFilter(this);
}

DsToolTip::~DsToolTip() {
    // The popup is a child of the target, so it would outlive a tooltip deleted on its own.
    hide();
}

void DsToolTip::setText(const QString& text) {
    m_text = text;
    // A running delay needs nothing here, as show() reads the text when it fires.
    if (isShowing()) {
        hide();
        show();
    }
}

bool DsToolTip::isShowing() const {
    return m_popup != nullptr && m_popup->isVisible();
}

QWidget* DsToolTip::popup() const {
    return isShowing() ? m_popup.data() : nullptr;
}

bool DsToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Enter:
            if (!isShowing()) {
                m_delay.start();
            }
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            // Otherwise a delay still running would bring the popup up after the pointer has gone.
            m_delay.stop();
            hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DsToolTip::show() {
    if (m_text.isEmpty() || !m_target->isVisible()) {
        return;
    }
    auto* popup = new ToolTipPopup(m_target, m_text);
    // Centred below the target, kept on its screen.
    const QPoint below =
        m_target->mapToGlobal(QPoint(m_target->width() / 2, m_target->height() + kGapBelowTarget));
    // Raised by the shadow's margin, so that the visible box, not the window's edge, keeps the
    // gap.
    QPoint at(below.x() - popup->width() / 2, below.y() - kShadowRoom);
    if (const QScreen* screen = m_target->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the bounds in order, as std::clamp requires; a popup wider than the
        // screen starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
        if (at.y() + popup->height() > area.bottom()) {
            // Above the target instead: adding the margin back leaves the box's bottom 4 pixels
            // above the target's top.
            at.setY(m_target->mapToGlobal(QPoint(0, 0)).y() - popup->height() - kGapBelowTarget +
                    kShadowRoom);
        }
    }
    popup->move(at);
    popup->show();
    m_popup = popup;
}

void DsToolTip::hide() {
    if (m_popup != nullptr) {
        m_popup->hide();
        // Deletion waits for the event loop, while clearing the pointer lets setText() show a new
        // popup at once.
        m_popup->deleteLater();
        m_popup = nullptr;
    }
}

} // namespace vensara
