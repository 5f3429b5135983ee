// A hover tooltip in the theme's look, shown after a delay over its target and hidden when the pointer leaves
// or presses.
#pragma once

#include "design_theme.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace vensara {

class DsToolTip : public QObject {
    Q_OBJECT
public:
    // Owned by the target; an empty text shows nothing.
    DsToolTip(QWidget* target, QString text, int delayMs = ds::kTooltipDelayMs);
    ~DsToolTip() override;

    void setText(const QString& text);
    QString text() const { return m_text; }
    // For hovers that start from then on.
    void setDelayMs(int delayMs) { m_delay.setInterval(delayMs); }
    int delayMs() const { return m_delay.interval(); }
    bool isShowing() const;
    // The tooltip's window while it is shown, else none.
    QWidget* popup() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();
    void hide();

    QWidget* m_target;
    QString m_text;
    QTimer m_delay;
    QPointer<QWidget> m_popup;
};

} // namespace vensara
