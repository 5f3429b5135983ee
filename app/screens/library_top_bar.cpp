/*
 * Lays out the library's top bar once and then adjusts it to each new view state. Button presses
 * are passed on to the actions object and change nothing here; the new look arrives with the next
 * rebuild(). The actions are held by reference, so they must outlive the bar.
 */
#include "library_top_bar.h"

#include "design_system.h"
#include "elided_text.h"
#include "library_icons.h"
#include "library_view_actions.h"

#include <QVBoxLayout>

namespace vensara {

// The initialisers run in the order the members are declared, and the back button takes the slot
// as its parent, so the slot must stay declared before it.
LibraryTopBar::LibraryTopBar(LibraryViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_slot(new QWidget)
    , m_back(new DsIconButton(
          libraryIcon(DsBarIcon::back), [this] { m_actions.showCollections(); },
          {.tooltip = QStringLiteral("Back to collections")}, m_slot))
    , m_title(new ElidedLabel(dsFont(14, 500), QColor(ds::kTitleText)))
    , m_fullscreen(new DsIconButton(libraryIcon(DsBarIcon::fullscreen),
                                    [this] { m_actions.toggleFullscreen(); },
                                    {.tooltip = QStringLiteral("Fullscreen (F11)")}))
    , m_settings(new DsIconButton(libraryIcon(DsBarIcon::settings), [this] { m_actions.openSettings(); },
                                  {.tooltip = QStringLiteral("Settings")}))
    , m_enterIcon(libraryIcon(DsBarIcon::fullscreen))
    , m_leaveIcon(libraryIcon(DsBarIcon::leaveFullscreen)) {
    // The slot keeps its size while the button inside is hidden, so the wordmark and title do not
    // shift when a collection opens.
    m_slot->setFixedSize(kBackSlot, kBackSlot);
    // The slot has no layout, so the button is centred by hand: one 28 wide would start at 2.
    m_back->move((kBackSlot - m_back->width()) / 2, 0);
    m_back->hide();
    m_title->setObjectName(QStringLiteral("libraryTitle"));
    m_title->setText(QStringLiteral("LIBRARY"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new DsTopBar({m_slot, new DsWordmark, m_title, m_fullscreen, m_settings}));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LibraryTopBar::rebuild(const LibraryViewState& state) {
    m_back->setVisible(state.selected.has_value());
    m_title->setText(state.selected ? QString::fromStdString(state.selected->name)
                                    : QStringLiteral("LIBRARY"));
    m_fullscreen->setKind(state.fullscreen ? DsButtonKind::accent : DsButtonKind::normal);
    // Both icons are made once in the constructor and swapped here, so a rebuild does not have to
    // create them again.
    m_fullscreen->setIcon(state.fullscreen ? m_leaveIcon : m_enterIcon);
    showTooltip(*m_fullscreen, state.fullscreen ? QStringLiteral("Leave fullscreen (F11)")
                                                : QStringLiteral("Fullscreen (F11)"));
}

} // namespace vensara
