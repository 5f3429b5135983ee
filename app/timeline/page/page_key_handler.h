#pragma once

#include "page_keys.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QWidget;

namespace vensara {

// A page's global key handler: an application event filter that sees every key event before the focused
// widget and takes the events its page handles (`markerKey`, and `backRequest` for the mouse's back button
// too). One handler is installed at a time; the page that takes the keys keeps the handler installed before
// it and hands it every event its own page does not handle. The page's widget decides what blocks the keys:
// an editable text field that has the focus or holds it; a dialog, a menu or another window over the page, or
// the page's window not shown. UI thread only.
class PageKeyHandler : public QObject, public std::enable_shared_from_this<PageKeyHandler> {
public:
    // Both outlive the handler's time as theirs, which ends at `releaseKeys`. The handler is shared: a newer
    // page's handler keeps it for as long as it hands events on to it.
    static std::shared_ptr<PageKeyHandler> create(QWidget& pageWidget, KeyboardPage& page);

    // Installs this handler, keeping the one installed until now as the one to hand events on to.
    void takeKeys();
    // Puts the handler kept by `takeKeys` back when this one is still the installed one; from now on this one
    // forgets it and its page, and passes every event on. A newer handler may still hand it events.
    void releaseKeys();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    PageKeyHandler(QWidget& pageWidget, KeyboardPage& page);

    // None once the page is gone.
    std::optional<PageKeySituation> situation() const;
    // Whether this page, or one before it, handled the event.
    bool handle(const LogicalKeyEvent& event);
    // Whether this page, or one before it, took the system's back request.
    bool handleBack();

    QPointer<QWidget> m_pageWidget;
    KeyboardPage* m_page;
    std::shared_ptr<PageKeyHandler> m_previous;
};

} // namespace vensara
