#pragma once

#include "audio_store.h"
#include "library_dialogs.h"
#include "library_screen_state.h"
#include "library_view_actions.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QKeyEvent;
class QStackedLayout;

#include <cstdint>
#include <functional>
#include <memory>

namespace vensara {

class AudioEngine;
class LibraryActions;
class LibraryNotices;
class LibraryView;
class LoadedPage;
class MidiOutput;
class TimelinePage;

// What the library screen makes for the process: its store, the one audio engine controller, the one MIDI
// output and the dialogs of its actions.
struct LibraryServices {
    LibraryScreenState::StoreOpener openStore;
    std::function<std::unique_ptr<AudioEngine>()> makeEngine;
    std::function<std::unique_ptr<MidiOutput>()> makeMidi;
    std::function<std::unique_ptr<LibraryDialogs>(QWidget* over)> makeDialogs;
    AudioStore audioStore;

    // The library in the user's data folder, the engine library beside the host, the system's MIDI ports
    // and the toolkit's file dialogs.
    static LibraryServices system();
};

// The application's home: the library view and, while a song is loaded, its timeline page on top of each
// other, one of them shown. It owns the store, the controller and the MIDI output, lends them to the page
// and closes them when it goes.
class LibraryScreen final : public QWidget, private LibraryViewActions {
public:
    explicit LibraryScreen(LibraryServices services, QWidget* parent = nullptr);
    ~LibraryScreen() override;

    LibraryScreenState& state() { return *m_state; }
    LibraryView& view() { return *m_view; }
    LibraryNotices& notices() { return *m_notices; }
    // None while no song is loaded.
    TimelinePage* page() const { return m_page.get(); }
    // Builds the view from the state now rather than on the next turn of the event loop.
    void rebuildNow();

protected:
    // The window's close request, and the library's own keys (F11, back) anywhere in the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    AudioEngine& engine();
    MidiOutput& midi();
    // Makes, keeps or drops the page so that it matches the loaded song.
    void syncPage();
    bool libraryKey(const QKeyEvent& event);
    // While the library shows a collection's songs, a back request shows the collections.
    bool backRequest();
    // A close of the window: the running take is filed, playback paused and the MIDI output closed first.
    QCoro::Task<> prepareToClose();
    static QCoro::Task<> shutdown(std::unique_ptr<MidiOutput> midi, std::unique_ptr<AudioEngine> engine);

    // The view's controls.
    void showCollections() override;
    void toggleFullscreen() override;
    void openSettings() override;
    void retry() override;
    void openCollection(const std::string& setlistId) override;
    void createSetlist() override;
    void setlistAction(const std::string& setlistId, const std::string& action) override;
    void importSong() override;
    void createSong() override;
    void openSong(const std::string& songId) override;
    void songAction(const std::string& songId, const std::string& action) override;
    void reorderSongs(int from, int to) override;
    void showPage() override;
    void play() override;
    void stop() override;

    LibraryServices m_services;
    std::unique_ptr<AudioEngine> m_engine;
    std::unique_ptr<MidiOutput> m_midi;
    std::unique_ptr<LibraryDialogs> m_dialogs;
    std::unique_ptr<LibraryScreenState> m_state;
    std::unique_ptr<LibraryActions> m_actions;
    std::unique_ptr<TimelinePage> m_page;
    std::unique_ptr<LoadedPage> m_loaded;
    // The state's page key that the page was made for.
    std::uint64_t m_pageKey = 0;
    QStackedLayout* m_stack = nullptr;
    LibraryView* m_view = nullptr;
    LibraryNotices* m_notices = nullptr;
    bool m_rebuildPending = false;
    bool m_closing = false;
    bool m_readyToClose = false;
    bool m_midiClosed = false;
    std::shared_ptr<LibraryScreen*> m_self = std::make_shared<LibraryScreen*>(this);
};

} // namespace vensara
