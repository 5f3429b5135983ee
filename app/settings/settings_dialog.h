// The settings dialog: seven pages of the application's settings beside their navigation. It reads the
// settings once when it opens and stores every change at once, then calls the settings-changed hook, so that
// an open timeline page follows while the dialog is still open. There is no cancel: closing keeps every
// change.
#pragma once

#include "settings_pages.h"
#include "settings_session.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QStackedWidget;

namespace vensara {

class AudioEngine;
class DsDialog;
class LibraryStore;

class SettingsDialog : public QWidget {
public:
    static constexpr int kPageCount = 7;

    // Opens the dialog over the window of `over` and calls onClosed once it has closed. The settings are read
    // from `library` now, and what reading throws reaches the caller; with no library every setting reads as
    // absent and nothing is stored. `engine` lists the outputs of the Routing page; `outputsPage`, when
    // given, becomes the Audio/MIDI page and the dialog's own; `onChanged` runs after every change once it
    // has been stored.
    static SettingsDialog* open(QWidget* over, LibraryStore* library, const AudioEngine& engine,
                                QWidget* outputsPage, std::function<void()> onChanged,
                                std::function<void()> onClosed = {});

    ~SettingsDialog() override;

    const SettingsSession& session() const { return m_session; }
    DsDialog* frame() const { return m_frame; }
    int page() const { return m_page; }
    void showPage(int index);
    // The dialog's key handler, which sees every key press inside the dialog first and reads it as the
    // page's key handler does: gives whether the shortcut capture took it.
    bool captureShortcut(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsDialog(SettingsFields fields, SettingsWriter write, const AudioEngine& engine,
                   QWidget* outputsPage, std::function<void()> onChanged);
    // Shows every field again, and the failure of the last change when it could not be stored.
    void redraw();
    // 0.65 of the window's height high, and as wide as a frame of 0.65 of its width leaves the body.
    void fitTo(const QWidget& window);
    bool isInside(QObject* watched) const;

    SettingsSession m_session;
    SettingsPageContext m_context;
    QPointer<DsDialog> m_frame;
    QList<QWidget*> m_entries;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_failure = nullptr;
    int m_page = 0;
    QMetaObject::Connection m_focusWatch;
};

} // namespace vensara
