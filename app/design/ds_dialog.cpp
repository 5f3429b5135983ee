/*
 * Shows a modal dialog as a child widget that covers and dims its whole window, with a centred
 * frame on top. Opening builds header, scrolling body and optional footer, then takes the focus.
 * Escape, the close button and a press outside the frame go through dismiss(), which may refuse,
 * while finish() skips that question; both end in close(), which hands the result to the
 * continuation. An event filter on the window and the body keeps the frame fitted while the dialog
 * is open. The m_open flag makes closing happen once.
 */
#include "ds_dialog.h"

#include "design_theme.h"
#include "ds_button.h"
#include "ds_containers.h"
#include "ds_paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vensara {

namespace {

constexpr int kBodyMargin = 16;

class DialogFrame : public QWidget {
public:
    DialogFrame() {
        auto* shadow = new DsShadow(this);
        shadow->setShape({}, 6);
        shadow->setShadow(dsWithOpacity(0xFF000000, 0.6), 18, dsBlurSigma(35));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, QColor(0xFF2E3339));
        fill.setColorAt(1, QColor(0xFF22262B));
        painter.setPen(QPen(QColor(0xFF0A0B0D), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 6, 6);
    }
};

// Serves as header or footer. The footer only darkens the frame's gradient beneath it and adds a
// line at its top edge.
class DialogBar : public QWidget {
public:
    explicit DialogBar(bool header)
        : m_header(header) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_header) {
            paintDsHeaderBar(painter, QRectF(rect()));
        } else {
            painter.fillRect(rect(), dsWithOpacity(0xFF000000, 0.16));
            painter.fillRect(QRectF(0, 0, width(), 1), QColor(0xFF15181B));
        }
    }

private:
    bool m_header;
};

} // namespace

// window() finds the top-level widget, so the dialog covers all of it whichever widget asked. The
// returned pointer goes stale once the event loop runs after closing; a caller that keeps it needs
// a QPointer.
DsDialog* DsDialog::open(QWidget* over, DsDialogContent content, DsDialogContinuation onClosed) {
    return new DsDialog(over->window(), std::move(content), std::move(onClosed));
}

// The focused widget is recorded here, before setFocus() below takes the focus away, so that
// close() can give it back.
DsDialog::DsDialog(QWidget* window, DsDialogContent content, DsDialogContinuation onClosed)
    : QWidget(window)
    , m_onClosed(std::move(onClosed))
    , m_canDismiss(std::move(content.canDismiss))
    , m_bodyWidth(content.bodyWidth)
    , m_frame(new DialogFrame)
    , m_previousFocus(QApplication::focusWidget()) {
    m_frame->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(m_frame);
    // This margin keeps the bars off the one-pixel outline that DialogFrame draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new DialogBar(true);
    header->setMinimumHeight(36);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 4, 6, 5);
    auto* title = new QLabel(content.title);
    title->setFont(dsFont(13, 700, 0.4));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(titlePalette);
    headerRow->addWidget(title, 1);
    m_close = new DsIconButton(
        dsCloseIcon(), [this] { dismiss(); },
        DsIconButtonOptions{.kind = DsButtonKind::normal,
                            .size = 26,
                            .round = false,
                            .iconSize = 15,
                            .tooltip = QStringLiteral("Close")});
    headerRow->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addWidget(header);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // With no horizontal bar, a body wider than the frame would be cut off, so place() asks for
    // the body's full width.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    if (content.body != nullptr) {
        if (m_bodyWidth) {
            content.body->setFixedWidth(*m_bodyWidth);
        }
        holderLayout->addWidget(content.body);
        // A body that shows more or less (messages under fields, other fields) refits the frame.
        m_body = content.body;
        m_body->installEventFilter(this);
    }
    // setWidget() switches on the background fill of the widget it receives, so switching it off
    // has to come afterwards.
    m_scroll->setWidget(holder);
    // The scroll area fills what it holds with the window's colour; the body shows the frame instead.
    holder->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    if (!content.actions.isEmpty()) {
        m_footer = new DialogBar(false);
        auto* footerRow = new QHBoxLayout(m_footer);
        // The right margin of 4 and the spacing of 8 after the last action add up to the 12 on the
        // left.
        footerRow->setContentsMargins(12, 9, 4, 9);
        footerRow->setSpacing(0);
        footerRow->addStretch(1);
        for (QWidget* action : content.actions) {
            footerRow->addWidget(action);
            footerRow->addSpacing(8);
        }
        column->addWidget(m_footer);
    }

    window->installEventFilter(this);
    // The geometry comes first because place() measures from the dialog's own rect().
    setGeometry(window->rect());
    place();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

// Centres the frame in the window less its insets. In a window of 1000 by 700 the area is 936 by
// 620, so a frame 500 wide starts at 32 + (936 - 500) / 2 = 250.
void DsDialog::place() {
    const QRect area = rect().adjusted(kSideInset, kVerticalInset, -kSideInset, -kVerticalInset);
    QSize wanted = m_frame->sizeHint();
    const QWidget* holder = m_scroll->widget();
    // The body scrolls rather than the frame growing past the window.
    // Wrapped text is as high as the body's width makes it, and never lower than the scroll area lets the
    // body become.
    const int holderHeight =
        std::max(holder->hasHeightForWidth() ? holder->heightForWidth(holder->sizeHint().width())
                                             : holder->sizeHint().height(),
                 holder->minimumSizeHint().height());
    // A scroll area limits its own size hint, so its share of the frame's height is swapped for
    // what the body really needs: a frame of 500 with a scroll hint of 400 and a body of 650
    // becomes 750.
    wanted.setHeight(wanted.height() - m_scroll->sizeHint().height() + holderHeight);
    // The 2 stands for the frame's left and right layout margins of 1.
    wanted.setWidth(std::max(wanted.width(), holder->sizeHint().width() + 2));
    // A window narrower than both side insets gives a negative area; the lower bound turns that
    // into an empty frame.
    const QSize size = wanted.boundedTo(area.size()).expandedTo(QSize(0, 0));
    m_frame->setGeometry(QRect(QPoint(area.left() + (area.width() - size.width()) / 2,
                                      area.top() + (area.height() - size.height()) / 2),
                               size));
}

void DsDialog::refit() {
    // The filter on the body outlives close(), so a layout request can still arrive before the
    // deferred deletion.
    if (!m_open) {
        return;
    }
    // The layouts above the body would learn of its new size only when their own layout requests run.
    m_scroll->widget()->layout()->invalidate();
    m_frame->layout()->invalidate();
    place();
}

void DsDialog::finish(std::any result) {
    close(std::move(result));
}

bool DsDialog::dismiss() {
    if (!m_open || (m_canDismiss && !m_canDismiss())) {
        return false;
    }
    close({});
    return true;
}

void DsDialog::close(std::any result) {
    if (!m_open) {
        return;
    }
    // Cleared before anything else, so a second close() reached from the calls below returns at
    // once and the continuation cannot run twice.
    m_open = false;
    parentWidget()->removeEventFilter(this);
    hide();
    // The pointer is a QPointer and is null if that widget was deleted while the dialog was open.
    if (m_previousFocus != nullptr) {
        m_previousFocus->setFocus();
    }
    // Deletion is deferred because the call may come from the close button, whose handler is still
    // running inside this dialog.
    deleteLater();
    if (m_onClosed) {
        // Moved to a local so the function stays alive even if it destroys the dialog. It runs
        // last, with the focus already restored, so it can open another dialog.
        const DsDialogContinuation onClosed = std::move(m_onClosed);
        onClosed(std::move(result));
    }
}

void DsDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), dsWithOpacity(0xFF000000, 0.54));
}

void DsDialog::mousePressEvent(QMouseEvent* event) {
    if (!m_frame->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
    // Accepted in both cases, so a press on the dimmed area or on an idle part of the frame does
    // not travel up to the window.
    event->accept();
}

void DsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        // Escape is consumed even when dismissing was refused; otherwise the window would receive
        // it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DsDialog::focusNextPrevChild(bool next) {
    // Tab keeps to the dialog's own fields, wrapping round, so the page beneath stays out of reach.
    QWidget* from = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
    // The focus chain is a ring through the whole window, so the walk skips widgets outside the
    // frame and stops when it is back at its start.
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (m_frame->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
            w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // True even when no other field was found: Qt then treats Tab as handled and the focus stays
    // where it is.
    return true;
}

bool DsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // No layout manages the dialog inside its window, so it has to follow the window's size
        // itself.
        setGeometry(parentWidget()->rect());
        place();
    } else if (watched == m_body && event->type() == QEvent::LayoutRequest) {
        refit();
    }
    return QWidget::eventFilter(watched, event);
}

bool dialogOpenIn(const QWidget& window) {
    // A closed dialog remains a child until its deferred deletion, so finding one is not enough
    // and isOpen() decides.
    const QList<DsDialog*> dialogs = window.findChildren<DsDialog*>(Qt::FindDirectChildrenOnly);
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [](const DsDialog* dialog) { return dialog->isOpen(); });
}

} // namespace vensara
