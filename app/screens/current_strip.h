// The strip of the loaded song under the library: its lamp, its name (which shows the page when tapped),
// Play or Pause, Stop, and Return to timeline.
#pragma once

#include "library_view_state.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

class QLabel;

namespace vensara {

class DsIconButton;
class DsLed;
class ElidedLabel;
class LibraryViewActions;

class CurrentStrip : public QWidget {
public:
    static constexpr QRgb kPlayingLamp = 0xFF83D17E;
    static constexpr QRgb kIdleLamp = 0xFF676F79;

    explicit CurrentStrip(LibraryViewActions& actions, QWidget* parent = nullptr);

    void rebuild(const LibraryStripState& state);

    DsLed* lamp() const { return m_lamp; }
    // The name above the caption; a tap on either shows the page.
    QWidget* songArea() const;
    ElidedLabel* nameLabel() const { return m_name; }
    QLabel* caption() const { return m_caption; }
    DsIconButton* playButton() const { return m_play; }
    DsIconButton* stopButton() const { return m_stop; }
    DsIconButton* returnButton() const { return m_return; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class SongArea;

    LibraryViewActions& m_actions;
    DsLed* m_lamp;
    SongArea* m_songArea;
    ElidedLabel* m_name;
    QLabel* m_caption;
    DsIconButton* m_play;
    DsIconButton* m_stop;
    DsIconButton* m_return;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
};

} // namespace vensara
