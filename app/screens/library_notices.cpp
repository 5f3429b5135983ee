/*
 * Shows one text at a time in a box that sizes itself to the text and hides when a single-shot
 * timer runs out. Showing a notice stores its text, starts the timer and then places the box; a
 * resize of the parent places it again. Measuring and painting share the text flags and paddings,
 * so the text wraps in the paint as it was measured.
 */
#include "library_notices.h"

#include "design_theme.h"
#include "ds_paint.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vensara {

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 12;
constexpr double kRadius = 3;

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

LibraryNotices::LibraryNotices(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(dsFont(11));
    // A floating box: its shadow lies on what is under it.
    auto* shadow = new DsShadow(this);
    shadow->setShape({}, kRadius);
    shadow->setShadow(dsWithOpacity(0xFF000000, 0.5), 4, dsBlurSigma(10));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { hide(); });
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
    hide();
}

void LibraryNotices::show(const LibraryNotice& notice) {
    m_text = QString::fromStdString(notice.text);
    // Starting a running timer restarts it, so a newer notice gets its full time and not the rest
    // of the older one's.
    m_timer.start(notice.shownFor.value_or(kDefaultTime));
    place();
    QWidget::show();
    raise();
    update();
}

QRect LibraryNotices::textRect(int width) const {
    // The height is only ample room for wrapped lines. Vertical centring shifts the result within
    // it, so callers may use its size but not its position.
    return fontMetrics().boundingRect(QRect(0, 0, width, 100000), kTextFlags, m_text);
}

// As wide as its text needs, up to the most a line may take, and never wider than the screen less its
// margins.
void LibraryNotices::place() {
    const QWidget* over = parentWidget();
    if (over == nullptr) {
        return;
    }
    // With a parent 1000 wide, room is 560 - 32 = 528; a text 200 wide then gives a box of 201 +
    // 32 = 233, placed at x = 383.
    const int room = std::max(0, std::min(kMaxWidth, over->width() - 2 * kMargin) - 2 * kPaddingX);
    const QRect text = textRect(room);
    const int width = std::min(room, text.width() + 1) + 2 * kPaddingX;
    const int height = text.height() + 2 * kPaddingY;
    setGeometry((over->width() - width) / 2, over->height() - kMargin - height, width, height);
}

void LibraryNotices::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(QColor(ds::kNoticeBorder), 1));
    painter.setBrush(QColor(ds::kDialogBackground));
    // The half-pixel inset centres the 1-wide border on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.setPen(QColor(ds::kNoticeText));
    painter.drawText(rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY), kTextFlags, m_text);
}

bool LibraryNotices::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vensara
