// The page's top bar: Back, the brand mark and the title; Undo, Redo and Live mode; the zoom section, Full
// screen, Settings and Console.
#pragma once

#include "page_screen_state.h"

#include <QIcon>
#include <QWidget>

#include <functional>

namespace vensara {

class DsIconButton;
class DsWordmark;
class PageScreenActions;
class PageZoomSection;

class PageTopBar : public QWidget {
public:
    // `applyZoom` is the screen's, which zooms the canvas and tells the page.
    PageTopBar(PageScreenActions& actions, std::function<void(int)> applyZoom, QWidget* parent = nullptr);

    void rebuild(const PageScreenState& state);
    // The window's full-screen state, which the screen reads from the window.
    void showFullscreenState(bool fullscreen);
    // Wide: the left and right groups each take half of the bar around the middle one. Narrow: one row,
    // the title taking the free width. The zoom section shows only where there is room for it.
    void arrange(bool wide, bool zoomShown);

    bool isWide() const { return m_wide; }
    QString title() const;
    // The title as drawn, cut to its width.
    QString shownTitle() const;
    QWidget* titleLabel() const;
    DsIconButton* backButton() const { return m_back; }
    DsIconButton* undoButton() const { return m_undo; }
    DsIconButton* redoButton() const { return m_redo; }
    DsIconButton* liveButton() const { return m_live; }
    PageZoomSection* zoomSection() const { return m_zoom; }
    DsIconButton* fullscreenButton() const { return m_fullscreen; }
    DsIconButton* settingsButton() const { return m_settings; }
    DsIconButton* consoleButton() const { return m_console; }

private:
    class Title;

    PageScreenActions& m_actions;
    QWidget* m_row;
    DsIconButton* m_back;
    DsWordmark* m_mark;
    Title* m_title;
    DsIconButton* m_undo;
    DsIconButton* m_redo;
    DsIconButton* m_live;
    PageZoomSection* m_zoom;
    DsIconButton* m_fullscreen;
    DsIconButton* m_settings;
    DsIconButton* m_console;
    bool m_wide = false;
    bool m_arranged = false;
    QIcon m_enterIcon;
    QIcon m_leaveIcon;
};

} // namespace vensara
