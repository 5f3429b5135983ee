// The modal dialog frame. It opens over its window without a nested event loop and hands its result to a
// continuation when it closes.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

class QScrollArea;

namespace vensara {

class DsIconButton;

struct DsDialogContent {
    QString title;
    QWidget* body = nullptr;
    QList<QWidget*> actions; // no footer bar when empty
    std::optional<int> bodyWidth;
    // Whether the dialog may be dismissed now (close button, escape key, a tap outside); none allows it
    // always.
    std::function<bool()> canDismiss;
};

// Called once when the dialog closes: with the value it was finished with, or an empty value when dismissed.
using DsDialogContinuation = std::function<void(std::any result)>;

class DsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideInset = 32;
    static constexpr int kVerticalInset = 40;

    // Opens the dialog over the window of the given widget; it deletes itself after closing.
    static DsDialog* open(QWidget* over, DsDialogContent content, DsDialogContinuation onClosed);

    // Closes with a result.
    void finish(std::any result);
    // Closes without a result, when dismissing is allowed now; gives whether it closed.
    bool dismiss();

    bool isOpen() const { return m_open; }
    QWidget* frame() const { return m_frame; }
    DsIconButton* closeButton() const { return m_close; }
    bool hasFooter() const { return m_footer != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DsDialog(QWidget* window, DsDialogContent content, DsDialogContinuation onClosed);
    void close(std::any result);
    void place();
    // Fits the frame to its body again, whenever the body's layout changes.
    void refit();

    DsDialogContinuation m_onClosed;
    std::function<bool()> m_canDismiss;
    std::optional<int> m_bodyWidth;
    QWidget* m_frame = nullptr;
    QWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    DsIconButton* m_close = nullptr;
    QWidget* m_footer = nullptr;
    QPointer<QWidget> m_previousFocus;
    bool m_open = true;
};

// Whether one of the window's dialogs is open over it.
bool dialogOpenIn(const QWidget& window);

} // namespace vensara
