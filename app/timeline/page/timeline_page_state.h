#pragma once

#include "audio_store.h"
#include "errors.h"
#include "page_audio.h"
#include "page_dialogs.h"
#include "page_document.h"
#include "page_engine.h"
#include "page_keys.h"
#include "page_settings.h"
#include "sequence.h"
#include "shortcuts.h"
#include "transport.h"
#include "transport_clock.h"
#include "transport_midi.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vensara {

class LibraryStore;

// What the library screen hands the page of the song it opens.
struct PageContract {
    // None: no setting is read (all defaults) and nothing is saved.
    LibraryStore* library = nullptr;
    Song song;
    // The collection's name, shown before the song's.
    std::string backLabel;
    // Shows the library again.
    std::function<void()> onClose;
    // Playback started or stopped.
    std::function<void()> onTransportChanged;
    // False while the library covers the page.
    bool visible = true;
    bool hasPrevious = false;
    bool hasNext = false;
    // Moves to the song that many places away in the collection.
    std::function<void(int)> onNavigate;
    // Switches the window into or out of full screen.
    std::function<void()> toggleFullscreen;
};

// What the page borrows from the process; all of it outlives the page.
struct PageServices {
    PageEngine& engine;
    // None: MIDI cues are written to the console only.
    TransportMidi* midi = nullptr;
    PageDialogs& dialogs;
    AudioStore audioStore;
    std::shared_ptr<TransportClock> clock;
};

// The state of the page of one open song: its working copy with the transport, the document and the audio
// link acting on it, the hooks it keeps in the engine controller, start-up and disposal, Back and the life
// cycle. UI thread only; destroying it is the page going away.
class TimelinePageState final : public KeyboardPage {
public:
    static constexpr std::chrono::seconds kAudioStartTimeout{20};

    // Starts the page: the hooks, the engine's start and the reading of the song, which runs on without
    // waiting. `rebuild` redraws the screen after every change.
    TimelinePageState(PageContract contract, PageServices services, std::function<void()> rebuild);
    ~TimelinePageState() override;
    TimelinePageState(const TimelinePageState&) = delete;
    TimelinePageState& operator=(const TimelinePageState&) = delete;

    PageFields& fields() { return m_fields; }
    const PageFields& fields() const { return m_fields; }
    Transport& transport() { return *m_transport; }
    PageDocument& document() { return *m_document; }
    PageAudio& audio() { return *m_audio; }
    const PageContract& contract() const { return m_contract; }
    const PageSettings& settings() const { return m_settings; }
    bool consoleVisible() const { return m_consoleVisible; }
    // Shows or hides the console and stores the choice.
    void setConsoleVisible(bool visible);

    // The settings dialog changed something: the settings are read again and, when the routes changed, sent
    // again, whether the page is shown or behind the library.
    void settingsChanged();

    // The page as its keys reach it; none of these throws.
    bool visible() const override { return m_contract.visible; }
    bool liveMode() const override { return m_fields.liveMode; }
    const ShortcutStrokes& shortcutStrokes() const override { return m_settings.shortcutStrokes; }
    void leaveLiveMode() override;
    void undo() override;
    void redo() override;
    void runShortcut(ShortcutAction action) override;
    void toggleFullscreen() override;
    void play() override;
    bool deleteSelection() override;
    bool step(bool forward) override;
    bool goToJumpPoint(int index) override;

    // The library screen built the page again: the view's values follow, the working copy stays.
    void update(bool visible, bool hasPrevious, bool hasNext, std::string backLabel);
    // Any state but resumed stores the working copy.
    void lifecycleChanged(bool resumed);
    // Back: stores the working copy and shows the library; a failed store keeps the page (reported). Nothing
    // while a take starts or stops.
    void leave() override;
    // A report: the status line and the newest console line.
    void message(const std::string& text, ReportKind kind = ReportKind::notice);
    // Runs a step of a user's action; what it throws is reported after `prefix`, and nothing ends the
    // program.
    template <class Step> auto guarded(const std::string& prefix, Step step) -> decltype(step()) {
        try {
            return step();
        } catch (const std::exception& error) {
            message(prefix + textFormOf(error), ReportKind::failure);
        }
        return decltype(step())();
    }

private:
    using Alive = std::weak_ptr<TimelinePageState*>;

    QCoro::Task<> initialize();
    void readSettings();
    // Stores a setting when there is a library; a failure is reported.
    void store(std::string_view key, std::string_view value);
    void runShortcutStep(ShortcutAction action);
    void toggleSetting(bool& flag, std::string_view key, const std::string& report);
    QCoro::Task<> onReady();
    void audioStartTimedOut();
    // Ends the busy wait for the engine's start, when it runs: true then.
    bool endStartWait();
    void rebuild();

    PageContract m_contract;
    PageEngine& m_engine;
    std::shared_ptr<TransportClock> m_clock;
    std::function<void()> m_rebuild;
    PageFields m_fields;
    PageSettings m_settings;
    bool m_consoleVisible = false;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<PageDocument> m_document;
    std::unique_ptr<PageAudio> m_audio;
    PageEngine::Hook m_readyHook;
    PageEngine::ErrorHook m_errorHook;
    std::unique_ptr<Listening> m_audioChanged;
    std::unique_ptr<Ticker> m_audioStartTimeout;
    // Set from the page's start until the engine has started or the wait has timed out or failed.
    bool m_waitingForStart = false;
    std::shared_ptr<TimelinePageState*> m_self = std::make_shared<TimelinePageState*>(this);
};

} // namespace vensara
