/*
 * Paints a push button and runs its callback on a click, moving smoothly from one look to the
 * next. Mouse events and setters change a flag or option and call stateChanged, which starts an
 * animation from the look on screen to the new target. Each animation step updates the shadow,
 * marks the cached picture as stale and asks for a repaint, and paintEvent then draws the button
 * anew. DsIconButton is the same button with a fixed size and an icon for its content.
 */
#include "ds_button.h"

#include "design_theme.h"
#include "ds_paint.h"
#include "ds_tooltip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vensara {

namespace {

QFont buttonFont() {
    return dsFont(11, 700, 0.33);
}

// Runs from the top to the bottom of the given rectangle, so the colours sink with the face.
// Positions are clamped because QGradient takes only 0 to 1.
QLinearGradient faceGradient(const DsFaceGradient& face, const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    for (const DsGradientStop& stop : face) {
        gradient.setColorAt(std::clamp(stop.at, 0.0, 1.0), stop.colour);
    }
    return gradient;
}

} // namespace

DsButton::DsButton(const QString& text, std::function<void()> onPressed, DsButtonOptions options,
                   QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_onPressed(std::move(onPressed))
    , m_options(std::move(options)) {
    setUp();
}

DsButton::DsButton(const QIcon& icon, int iconSize, std::function<void()> onPressed, DsButtonOptions options,
                   QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
    , m_onPressed(std::move(onPressed))
    , m_options(std::move(options)) {
    setUp();
}

// Shared end of both constructors; it reads m_options and the callback, so it has to run after the
// members are initialised.
void DsButton::setUp() {
    setAttribute(Qt::WA_Hover);
    setFont(buttonFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_shadow = new DsShadow(this);
    if (!m_options.tooltip.isEmpty()) {
        m_toolTip = new DsToolTip(this, m_options.tooltip);
    }
    m_to = targetLook();
    // Equal start and target, so that the button appears in its final look without an animation.
    m_from = m_to;
    m_animation.setDuration(kDsButtonAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] {
        applyShadow(shownLook());
        m_cache.invalidate();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // The animation no longer runs here, so shownLook takes t as 1 and the last repaint shows
        // the target itself.
        applyShadow(m_to);
        m_cache.invalidate();
        update();
    });
    setCursor(isButtonEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    applyShadow(m_to);
}

void DsButton::setOnPressed(std::function<void()> onPressed) {
    m_onPressed = std::move(onPressed);
    // Taking the callback away also ends a press in progress, so the release that follows does
    // nothing.
    if (!m_onPressed) {
        m_pressed = false;
    }
    setCursor(isButtonEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    stateChanged();
}

void DsButton::setLatched(bool latched) {
    if (latched != m_options.latched) {
        m_options.latched = latched;
        stateChanged();
    }
}

void DsButton::setKind(DsButtonKind kind) {
    if (kind != m_options.kind) {
        m_options.kind = kind;
        stateChanged();
    }
}

void DsButton::setIcon(const QIcon& icon) {
    // The cache key tells whether it is the same picture, which saves a repaint. The icon is no
    // part of the look, so no animation starts, but the cached picture holds it and has to be
    // redrawn.
    if (icon.cacheKey() != m_icon.cacheKey()) {
        m_icon = icon;
        m_cache.invalidate();
        update();
    }
}

DsButtonState DsButton::state() const {
    return {isButtonEnabled(), m_pressed, m_hovered, m_options.latched};
}

// Gives what is on screen now: a mix while the animation runs, the target when it does not.
DsButtonLook DsButton::shownLook() const {
    const double t =
        m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1.0;
    return dsBlendLooks(m_from, m_to, t);
}

// The running look is read before m_to is replaced and the animation stopped; after either,
// shownLook would give another look and the button would jump. A button released halfway through
// its press, with the face at offset 0.5, thus rises from 0.5 and not from 1.
void DsButton::stateChanged() {
    const DsButtonLook next = targetLook();
    m_from = shownLook();
    m_to = next;
    m_animation.stop();
    if (isVisible()) {
        m_animation.start();
    } else {
        // Hidden, there is nothing to animate, so the button takes the target at once.
        m_from = m_to;
    }
    applyShadow(shownLook());
    m_cache.invalidate();
    update();
}

void DsButton::applyShadow(const DsButtonLook& look) {
    if (m_shadow == nullptr) {
        return;
    }
    // The bottom margin of 1 matches the spare row under the face.
    m_shadow->setShape(QMarginsF(0, 0, 0, 1), m_options.radius);
    // The fade in paintEvent reaches just the cached picture, so the button's opacity is
    // multiplied in here: a disabled button's shadow has 0.46 * 0.45, about 0.21.
    m_shadow->setShadow(dsWithOpacity(0xFF000000, look.shadowOpacity * look.opacity), kDsButtonShadowOffset,
                        dsBlurSigma(kDsButtonShadowBlur));
}

// An icon takes the place of the text. The minimum height applies to the face with its padding:
// with a minimum of 30, a content of 14 and padding of 4 above and below, 22 is raised to 30 and
// the hint is 31.
QSize DsButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double content = m_icon.isNull() ? metrics.horizontalAdvance(m_text) : m_iconSize;
    const double contentHeight = m_icon.isNull() ? metrics.height() : m_iconSize;
    const int width =
        static_cast<int>(std::ceil(content)) + m_options.padding.left() + m_options.padding.right();
    const int height =
        std::max(m_options.minHeight, static_cast<int>(std::ceil(contentHeight)) + m_options.padding.top() +
                                          m_options.padding.bottom());
    // One row more than the face, for the face to sink into.
    return {width, height + 1};
}

// The face is one row shorter than the widget: at a height of 31 it covers 0 to 30 at rest and 1
// to 31 when held.
QRectF DsButton::faceRect(double offset) const {
    return QRectF(0, offset, width(), std::max(0, height() - 1));
}

void DsButton::paintEvent(QPaintEvent*) {
    const DsButtonLook look = shownLook();
    const double dpr = devicePixelRatioF();
    // The face is drawn whole into the cache and faded as one layer, so that its parts do not show through
    // each other.
    if (m_cache.stale(size(), dpr)) {
        QPainter layer(&m_cache.pixmap());
        paintButton(layer, look);
    }
    QPainter painter(this);
    painter.setOpacity(look.opacity);
    painter.drawPixmap(0, 0, m_cache.pixmap());
}

void DsButton::paintButton(QPainter& painter, const DsButtonLook& look) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = faceRect(look.faceOffset);
    const double radius = m_options.radius;
    painter.setPen(Qt::NoPen);
    // The border is a filled shape under the face, which is drawn one pixel smaller on each side
    // and leaves a rim. The inner radius is smaller by the same pixel, which keeps the rim even
    // round the corners, and stops at 0 for square ones.
    painter.setBrush(look.border);
    painter.drawRoundedRect(face, radius, radius);
    painter.setBrush(faceGradient(look.face, face));
    const QRectF inner = face.adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(inner, std::max(0.0, radius - 1), std::max(0.0, radius - 1));

    // Measured from the sunk or risen face, so text and icon move with it.
    const QRectF content = face.adjusted(m_options.padding.left(), m_options.padding.top(),
                                         -m_options.padding.right(), -m_options.padding.bottom());
    if (!m_icon.isNull()) {
        const QPixmap icon = dsTintedIcon(m_icon, m_iconSize, look.text, devicePixelRatioF());
        const QPointF at(content.center().x() - m_iconSize / 2.0, content.center().y() - m_iconSize / 2.0);
        if (look.textShadow) {
            // The black copy goes one pixel lower and is drawn first, so that the icon covers it.
            painter.drawPixmap(at + QPointF(0, 1),
                               dsTintedIcon(m_icon, m_iconSize, Qt::black, devicePixelRatioF()));
        }
        painter.drawPixmap(at, icon);
        return;
    }
    painter.setFont(font());
    if (look.textShadow) {
        painter.setPen(Qt::black);
        painter.drawText(content.translated(0, 1), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }
    painter.setPen(look.text);
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

// A press just changes the look; the callback waits for the release. Other buttons, and presses
// while disabled, go to QWidget, which leaves them for the parent.
void DsButton::mousePressEvent(QMouseEvent* event) {
    if (!isButtonEnabled() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    stateChanged();
}

void DsButton::mouseReleaseEvent(QMouseEvent* event) {
    // Without a press that began here there is no click, as after setOnPressed took the callback
    // away.
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    stateChanged();
    // Letting go outside the button cancels the click: it comes up again, but nothing runs.
    if (rect().contains(event->position().toPoint()) && m_onPressed) {
        // The callback may replace or delete this button, so it runs last.
        const auto onPressed = m_onPressed;
        // The local copy keeps the callable alive while it runs, even when it replaces m_onPressed
        // or deletes the button; no member may be used after this call.
        onPressed();
    }
}

void DsButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    stateChanged();
    QWidget::enterEvent(event);
}

void DsButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    stateChanged();
    QWidget::leaveEvent(event);
}

// With no padding, the icon is centred on a square face: a size of 28 gives a widget of 28 by 29,
// whose last row is the one the face sinks into. A round button's radius is half the size, here
// 14, which makes the face a circle.
DsIconButton::DsIconButton(const QIcon& icon, std::function<void()> onPressed, DsIconButtonOptions options,
                           QWidget* parent)
    : DsButton(icon, options.iconSize, std::move(onPressed),
               DsButtonOptions{.kind = options.kind,
                               .latched = options.latched,
                               .minHeight = options.size,
                               .padding = {},
                               .radius = options.round ? options.size / 2 : 3,
                               .tooltip = options.tooltip},
               parent) {
    setFixedSize(options.size, options.size + 1);
}

// The strokes cross at the middle, (32, 32). They are white as a mere shape: paintButton tints an
// icon with the look's text colour.
QIcon dsCloseIcon() {
    constexpr int kSide = 64;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(16, 16), QPointF(48, 48));
    painter.drawLine(QPointF(48, 16), QPointF(16, 48));
    painter.end();
    return QIcon(pixmap);
}

// Changes the text of a tooltip that exists and adds none: setUp makes one just for a button whose
// tooltip option is not empty. An unchanged text is not set again.
void showTooltip(DsButton& button, const QString& text) {
    DsToolTip* tooltip = button.toolTipControl();
    if (tooltip != nullptr && tooltip->text() != text) {
        tooltip->setText(text);
    }
}

} // namespace vensara
