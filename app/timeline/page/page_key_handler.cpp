#include "page_key_handler.h"

#include "ds_dialog.h"
#include "key_translation.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace vensara {
namespace {

// The handler installed now, of all pages.
std::weak_ptr<PageKeyHandler>& installedHandler() {
    static std::weak_ptr<PageKeyHandler> installed;
    return installed;
}

// The key event being delivered and where it went last; its address says nothing once another event came.
struct Delivery {
    const QEvent* event = nullptr;
    QEvent::Type type = QEvent::None;
    QPointer<QObject> receiver;
};

Delivery& lastDelivery() {
    static Delivery last;
    return last;
}

// Whether this delivery hands on the event that went to a window or a widget last: a window forwards it to
// its focus widget, a widget that ignores it to its parent.
bool continuesDelivery(const QObject* receiver, const QEvent* event) {
    const Delivery& last = lastDelivery();
    if (event != last.event || event->type() != last.type || last.receiver == nullptr ||
        receiver->isWindowType()) {
        return false;
    }
    if (last.receiver->isWindowType()) {
        return true;
    }
    const auto* widget = qobject_cast<const QWidget*>(last.receiver.data());
    return widget != nullptr && widget->parentWidget() == receiver;
}

bool editable(const QWidget& widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget)) {
        return !plain->isReadOnly();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&widget)) {
        return !spin->isReadOnly();
    }
    const auto* combo = qobject_cast<const QComboBox*>(&widget);
    return combo != nullptr && combo->isEditable();
}

KeyBlock blockOf(const QWidget& page) {
    const QWidget* window = page.window();
    // A window held by a window of the system's (as the Windows host holds it) may never be Qt's active one,
    // so only another window being active counts.
    const QWidget* active = QApplication::activeWindow();
    if (!window->isVisible() || (active != nullptr && active != window) ||
        QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
        dialogOpenIn(*window)) {
        return KeyBlock::dialog;
    }
    for (const QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (editable(*widget)) {
            return KeyBlock::textField;
        }
    }
    return KeyBlock::none;
}

bool isBackKey(const QKeyEvent& event) {
    const bool altLeft = event.key() == Qt::Key_Left && event.modifiers() == Qt::AltModifier;
    return event.type() == QEvent::KeyPress && !event.isAutoRepeat() &&
           (event.key() == Qt::Key_Back || altLeft);
}

} // namespace

std::shared_ptr<PageKeyHandler> PageKeyHandler::create(QWidget& pageWidget, KeyboardPage& page) {
    return std::shared_ptr<PageKeyHandler>(new PageKeyHandler(pageWidget, page));
}

PageKeyHandler::PageKeyHandler(QWidget& pageWidget, KeyboardPage& page)
    : m_pageWidget(&pageWidget)
    , m_page(&page) {}

void PageKeyHandler::takeKeys() {
    std::shared_ptr<PageKeyHandler> installed = installedHandler().lock();
    if (installed.get() == this) {
        return;
    }
    // Only the newest handler is a filter: it hands on to the older ones itself, so each acts once per event.
    if (installed) {
        QCoreApplication::instance()->removeEventFilter(installed.get());
    }
    m_previous = std::move(installed);
    installedHandler() = weak_from_this();
    QCoreApplication::instance()->installEventFilter(this);
}

void PageKeyHandler::releaseKeys() {
    if (installedHandler().lock().get() == this) {
        QCoreApplication::instance()->removeEventFilter(this);
        installedHandler() = m_previous;
        if (m_previous) {
            QCoreApplication::instance()->installEventFilter(m_previous.get());
        }
    }
    m_previous.reset();
    m_page = nullptr;
    m_pageWidget = nullptr;
}

bool PageKeyHandler::eventFilter(QObject* receiver, QEvent* event) {
    // The widget's own press, not the window's that is handed on to it.
    const bool backPress = event->type() == QEvent::MouseButtonPress && receiver->isWidgetType() &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!backPress && !keyEvent) {
        return false;
    }
    // The page's actions may release this handler; it stays until the event is decided.
    const std::shared_ptr<PageKeyHandler> self = shared_from_this();
    bool handled = false;
    if (backPress) {
        handled = handleBack();
    } else {
        const bool handedOn = continuesDelivery(receiver, event);
        lastDelivery() = {event, event->type(), receiver};
        if (handedOn) {
            return false; // decided when it arrived
        }
        const auto& key = *static_cast<QKeyEvent*>(event);
        const std::optional<LogicalKeyEvent> logical = logicalKeyEvent(key);
        handled = isBackKey(key) ? handleBack() : logical && handle(*logical);
    }
    if (!handled) {
        return false;
    }
    event->accept();
    return true;
}

std::optional<PageKeySituation> PageKeyHandler::situation() const {
    if (m_page == nullptr || m_pageWidget == nullptr) {
        return std::nullopt;
    }
    return PageKeySituation{
        .visible = m_page->visible(), .block = blockOf(*m_pageWidget), .liveMode = m_page->liveMode()};
}

bool PageKeyHandler::handle(const LogicalKeyEvent& event) {
    if (const std::optional<PageKeySituation> now = situation();
        now && markerKey(event, *now, m_page->shortcutStrokes(), *m_page)) {
        return true;
    }
    const std::shared_ptr<PageKeyHandler> previous = m_previous;
    return previous && previous->handle(event);
}

bool PageKeyHandler::handleBack() {
    if (const std::optional<PageKeySituation> now = situation(); now && backRequest(*now, *m_page)) {
        return true;
    }
    const std::shared_ptr<PageKeyHandler> previous = m_previous;
    return previous && previous->handleBack();
}

} // namespace vensara
