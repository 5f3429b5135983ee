#include "options_menu_button.h"

#include "library_icons.h"

#include <QMenu>

#include <algorithm>

namespace vensara {

OptionsMenuButton::OptionsMenuButton(const QString& tooltip, std::vector<OptionsMenuItem> items,
                                     QWidget* parent)
    : DsIconButton(
          libraryIcon(LibraryIcon::more), [this] { open(); },
          {.size = kSize, .iconSize = 14, .tooltip = tooltip}, parent)
    , m_items(std::move(items)) {}

// The menu pops up without a loop of its own, so that playback and the page's timers run on while it is open;
// it goes when it closes, and with the button.
void OptionsMenuButton::open() {
    if (m_menu != nullptr) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const OptionsMenuItem& item : m_items) {
        QAction* action = menu->addAction(item.text);
        connect(action, &QAction::triggered, this, [run = item.run] { run(); });
    }
    m_menu = menu;
    menu->popup(menuPlace(menu->sizeHint()));
}

// Below the button from its left edge; where the window ends first, from its right edge, or above it.
QPoint OptionsMenuButton::menuPlace(QSize menu) const {
    const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (at.x() + menu.width() > area.right() + 1) {
        at.setX(std::max(area.left(), mapToGlobal(QPoint(width(), 0)).x() - menu.width()));
    }
    if (at.y() + menu.height() > area.bottom() + 1) {
        at.setY(std::max(area.top(), mapToGlobal(QPoint(0, 0)).y() - menu.height()));
    }
    return at;
}

} // namespace vensara
