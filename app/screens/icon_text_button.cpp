#include "icon_text_button.h"

#include "ds_paint.h"

#include <QPainter>

namespace vensara {

namespace {

constexpr int kPadding = 12;

} // namespace

// The text is centred in the room the padding leaves, so the icon takes a padding of its own on the left.
IconTextButton::IconTextButton(const QIcon& icon, const QString& text, std::function<void()> onPressed,
                               DsButtonKind kind, QWidget* parent)
    : DsButton(
          text, std::move(onPressed),
          DsButtonOptions{.kind = kind, .padding = QMargins(kPadding + kIconSize + kGap, 0, kPadding, 0)},
          parent)
    , m_leading(icon) {}

void IconTextButton::paintEvent(QPaintEvent* event) {
    DsButton::paintEvent(event);
    const DsButtonLook look = shownLook();
    QPainter painter(this);
    painter.setOpacity(look.opacity);
    const double faceMiddle = look.faceOffset + (height() - 1) / 2.0;
    const QPointF at(kPadding, faceMiddle - kIconSize / 2.0);
    const double dpr = devicePixelRatioF();
    if (look.textShadow) {
        painter.drawPixmap(at + QPointF(0, 1), dsTintedIcon(m_leading, kIconSize, Qt::black, dpr));
    }
    painter.drawPixmap(at, dsTintedIcon(m_leading, kIconSize, look.text, dpr));
}

} // namespace vensara
