// The page's transport bar: the metronome group (switch, BPM field, metre selector, click volume), the
// transport buttons round Play, the display, the song steps and the level meters.
#pragma once

#include "page_screen_state.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace vensara {

class DsDropDown;
class DsIconButton;
class DsLcd;
class DsTextField;
class LevelMeterSource;
class LevelMeters;
class PageScreenActions;
class VolumeKnob;

class PageTransportBar : public QWidget {
public:
    static constexpr int kBpmWidth = 72;
    static constexpr int kKnobSize = 34;
    // From this width on, one row with Play in its centre.
    static constexpr int kOneRowWidth = 1200;

    // The metres the selector offers. A song in another metre shows it as one more choice after these, for
    // as long as the song has it, so that the selector never claims a metre the song is not in.
    static QStringList metreChoices();

    // The level source (the engine controller) must outlive the bar.
    PageTransportBar(PageScreenActions& actions, LevelMeterSource& levels, QWidget* parent = nullptr);

    void rebuild(const PageScreenState& state);
    // One row, or the metronome group and the song controls above a centred row of the transport.
    void arrange(bool oneRow);
    bool isOneRow() const { return m_oneRow; }

    DsIconButton* metronomeButton() const { return m_metronome; }
    QGraphicsOpacityEffect* metronomeOpacity() const { return m_pulse; }
    DsTextField* bpmField() const { return m_bpm; }
    DsDropDown* metreSelector() const { return m_metre; }
    VolumeKnob* clickVolume() const { return m_volume; }
    DsIconButton* toStartButton() const { return m_toStart; }
    DsIconButton* back15Button() const { return m_back15; }
    DsIconButton* playButton() const { return m_play; }
    DsIconButton* forward5Button() const { return m_forward5; }
    DsIconButton* toEndButton() const { return m_toEnd; }
    DsIconButton* stopButton() const { return m_stop; }
    DsLcd* display() const { return m_lcd; }
    DsIconButton* previousButton() const { return m_previous; }
    DsIconButton* nextButton() const { return m_next; }
    LevelMeters* levels() const { return m_levels; }
    QWidget* metronomeGroup() const { return m_group; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMetre(int beatsPerBar, int beatUnit);
    void chooseMetre(int index);

    PageScreenActions& m_actions;
    Ms m_positionMs = 0;
    Ms m_lengthMs = 0;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    DsIconButton* m_metronome;
    QGraphicsOpacityEffect* m_pulse;
    DsTextField* m_bpm;
    DsDropDown* m_metre;
    VolumeKnob* m_volume;
    QWidget* m_group;
    DsIconButton* m_toStart;
    DsIconButton* m_back15;
    DsIconButton* m_play;
    DsIconButton* m_forward5;
    DsIconButton* m_toEnd;
    DsIconButton* m_stop;
    DsLcd* m_lcd;
    DsIconButton* m_previous;
    DsIconButton* m_next;
    LevelMeters* m_levels;
    bool m_oneRow = false;
    bool m_arranged = false;
};

} // namespace vensara
