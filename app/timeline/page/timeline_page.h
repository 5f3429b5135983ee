#pragma once

#include "audio_engine_link.h"
#include "editor_page_dialogs.h"
#include "engine_level_source.h"
#include "library_page.h"
#include "midi_output.h"
#include "midi_output_link.h"
#include "page_devices.h"
#include "page_screen_actions.h"
#include "timeline_page_state.h"
#include "transport_clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>

namespace vensara {

class AudioEngine;
class PageKeyHandler;
class PageScreen;
struct PageScreenState;
struct TimelineCanvasArgs;

// The page of one open song as the library screen shows it: its state, drawn by its screen after every
// change, its keys, its devices and its dialogs. The controller and the MIDI output are the process's and
// outlive the page. Destroying it is the page going away.
class TimelinePage final : public QWidget, public LibraryPage, private PageScreenActions {
public:
    // `midi` may be null (no MIDI output); the contract's toggleFullscreen defaults to the window's switch.
    TimelinePage(PageContract contract, AudioEngine& engine, MidiOutput* midi, QWidget* parent = nullptr);
    ~TimelinePage() override;

    TimelinePageState& state() { return *m_state; }
    PageScreen& screen() { return *m_screen; }
    PageDevices& devices() { return *m_devices; }

    // The page as the library screen holds it.
    bool busy() const override { return m_state->fields().busy; }
    bool playing() const override { return m_state->transport().playing(); }
    bool recording() const override { return m_state->fields().recording; }
    bool recordBusy() const override { return m_state->fields().recordBusy; }
    void update(bool visible, bool hasPrevious, bool hasNext, std::string backLabel) override;
    void store() override;
    void pausePlayback() override;
    void stopPlayback() override;
    void startPlayback() override;
    QCoro::Task<> stopRecording() override;
    QWidget* outputsTab() override;
    void settingsChanged() override;
    // Draws the screen from the state now rather than on the next display frame.
    void rebuildNow();

private:
    // Draws the screen once the display frame since the last drawing has passed, however often asked.
    void scheduleRebuild();
    std::chrono::milliseconds frameInterval() const;
    PageScreenState screenState() const;
    TimelineCanvasArgs canvasCallbacks();

    // The screen's controls.
    void leave() override;
    void undo() override;
    void redo() override;
    void setLiveMode(bool on) override;
    void syncZoom(int percent) override;
    void toggleFullscreen() override;
    void openSettings() override;
    void toggleConsole() override;
    void clearConsole() override;
    void closeConsole() override;
    void toggleMetronome() override;
    void editBpm(const std::string& text) override;
    void submitBpm() override;
    void chooseMetre(int beatsPerBar, int beatUnit) override;
    void changeClickVolume(double volume) override;
    void releaseClickVolume() override;
    void jump(Ms ms) override;
    void play() override;
    void stop() override;
    void navigate(int offset) override;

    AudioEngine& m_engine;
    MidiOutput* m_midi;
    AudioEngineLink m_engineLink;
    std::unique_ptr<MidiOutputLink> m_midiLink;
    EngineLevelSource m_levels;
    EditorPageDialogs m_dialogs;
    std::shared_ptr<TransportClock> m_clock = std::make_shared<QtTransportClock>();
    std::unique_ptr<TimelinePageState> m_state;
    std::unique_ptr<PageDevices> m_devices;
    PageScreen* m_screen = nullptr;
    std::shared_ptr<PageKeyHandler> m_keys;
    MidiOutput::ErrorHook m_midiError;
    int m_zoomPercent = 100;
    bool m_rebuildPending = false;
    QElapsedTimer m_lastRebuild;
};

} // namespace vensara
