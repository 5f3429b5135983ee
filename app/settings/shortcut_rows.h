// A row of the Shortcuts page: the action's label and the key cap that shows its stroke, or asks for one
// while the row captures. Tapping the row starts or ends its capture.
#pragma once

#include "shortcuts.h"

#include <QString>
#include <QWidget>

namespace vensara {

struct SettingsPageContext;

class ShortcutRow : public QWidget {
public:
    ShortcutRow(SettingsPageContext& context, ShortcutAction action, QWidget* parent = nullptr);

    // What the key cap reads: "Press a key…" while capturing, else the stroke's label or "None".
    QString capText() const;
    bool isCapturing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SettingsPageContext& m_context;
    ShortcutAction m_action;
};

} // namespace vensara
