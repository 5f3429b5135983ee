// The button at the corner of a tile or a row that opens its pop-up menu of actions.
#pragma once

#include "ds_button.h"

#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace vensara {

struct OptionsMenuItem {
    QString text;
    std::function<void()> run;
};

class OptionsMenuButton : public DsIconButton {
public:
    static constexpr int kSize = 26;

    OptionsMenuButton(const QString& tooltip, std::vector<OptionsMenuItem> items, QWidget* parent = nullptr);

    // The menu while it is open, else none.
    QMenu* openMenu() const { return m_menu; }

private:
    void open();
    // Where a menu of that size opens, in global coordinates, so that it stays within the window.
    QPoint menuPlace(QSize menu) const;

    std::vector<OptionsMenuItem> m_items;
    QPointer<QMenu> m_menu;
};

} // namespace vensara
