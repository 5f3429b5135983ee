// The library's top bar: Back to collections (while one is shown), the brand mark, the title, Full screen
// and Settings.
#pragma once

#include "library_view_state.h"

#include <QIcon>
#include <QWidget>

namespace vensara {

class DsIconButton;
class ElidedLabel;
class LibraryViewActions;

class LibraryTopBar : public QWidget {
public:
    static constexpr int kBackSlot = 32;

    explicit LibraryTopBar(LibraryViewActions& actions, QWidget* parent = nullptr);
    void rebuild(const LibraryViewState& state);

    QWidget* backSlot() const { return m_slot; }
    DsIconButton* backButton() const { return m_back; }
    ElidedLabel* titleLabel() const { return m_title; }
    DsIconButton* fullscreenButton() const { return m_fullscreen; }
    DsIconButton* settingsButton() const { return m_settings; }

private:
    LibraryViewActions& m_actions;
    QWidget* m_slot;
    DsIconButton* m_back;
    ElidedLabel* m_title;
    DsIconButton* m_fullscreen;
    DsIconButton* m_settings;
    QIcon m_enterIcon;
    QIcon m_leaveIcon;
};

} // namespace vensara
