/*
 * Connects the timeline editor's state to its screen, audio engine, MIDI output and keyboard
 * handling. Calls from the host, the canvas and the controls are passed on to m_state or to its
 * document, transport and audio parts. Changes come back through scheduleRebuild(), which merges
 * requests and leads to rebuildNow(), where a fresh PageScreenState is handed to the screen. The
 * constructor builds the state before the devices, callbacks and keys that use it, and the
 * destructor detaches those outside sources before it destroys the state.
 */
#include "timeline_page.h"

#include "audio_cue_engine.h"
#include "audio_engine.h"
#include "device_panel.h"
#include "ds_dialog.h"
#include "errors.h"
#include "midi_output.h"
#include "page_key_handler.h"
#include "page_screen.h"
#include "page_screen_state.h"
#include "settings_dialog.h"
#include "timeline_canvas_args.h"
#include "windows_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vensara {

TimelinePage::TimelinePage(PageContract contract, AudioEngine& engine, MidiOutput* midi, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_midi(midi)
    , m_engineLink(engine)
    , m_midiLink(midi != nullptr ? std::make_unique<MidiOutputLink>(*midi) : nullptr)
    , m_levels(engine)
    , m_dialogs(this, std::make_shared<EngineAudioCueRecorder>(engine, engine.audioStore())) {
    if (!contract.toggleFullscreen) {
        contract.toggleFullscreen = [] { fullscreen::WindowsWindow::toggleFullscreen(); };
    }
    // Read before the contract is moved into the state below, because PageDevices needs the
    // pointer afterwards.
    LibraryStore* library = contract.library;
    m_state = std::make_unique<TimelinePageState>(std::move(contract),
                                                  PageServices{.engine = m_engineLink,
                                                               .midi = m_midiLink.get(),
                                                               .dialogs = m_dialogs,
                                                               .audioStore = engine.audioStore(),
                                                               .clock = m_clock},
                                                  [this] { scheduleRebuild(); });
    // Both hooks go through m_state, so the devices can only be created once the state exists, and
    // the destructor has to drop them before it.
    m_devices = std::make_unique<PageDevices>(
        midi, engine, library, m_clock,
        PageDevicesHooks{[this](const std::string& text, ReportKind kind) { m_state->message(text, kind); },
                         [this](const std::string& text) {
                             m_state->fields().console.setStatus(text);
                             scheduleRebuild();
                         }});
    m_devices->setMidiInputId(m_state->settings().midiInputId);
    connect(m_devices.get(), &PageDevices::changed, this, [this] { scheduleRebuild(); });
    m_devices->startCheck();
    if (midi != nullptr) {
        // The handler is held through a shared pointer so that the destructor can tell by identity
        // whether the output still carries this page's handler.
        m_midiError = std::make_shared<const std::function<void(const std::string&)>>(
            [this](const std::string& text) { m_state->message(text, ReportKind::failure); });
        midi->setOnError(m_midiError);
    }

    // canvasCallbacks() takes references to objects owned by m_state, so the screen has to be
    // built after the state.
    m_screen = new PageScreen(*this, m_levels, canvasCallbacks(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        m_state->lifecycleChanged(state == Qt::ApplicationActive);
    });
    m_keys = PageKeyHandler::create(*this, *m_state);
    m_keys->takeKeys();
    rebuildNow();
}

// Teardown runs from the outside in: keys, application signals and devices all lead to m_state, so
// they are cut off before it is reset. A new source of calls into the state needs its own step
// ahead of that reset.
TimelinePage::~TimelinePage() {
    m_keys->releaseKeys();
    disconnect(qApp, nullptr, this, nullptr);
    m_devices.reset();
    // Another owner may have installed its own handler on the shared MIDI output since, and that
    // one must stay. This page's handler captures the page, so it must not remain behind.
    if (m_midi != nullptr && m_midi->onError() == m_midiError) {
        m_midi->setOnError(nullptr);
    }
    m_state.reset();
    // The screen's meters and controls use the page's members, which go before the widget's children.
    delete m_screen;
}

void TimelinePage::scheduleRebuild() {
    // A waiting timer will draw the latest state anyway, so further requests before it fires add
    // nothing.
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    // At most once per display frame: the transport's tick asks for a rebuild every 5 ms, and the MIDI it
    // sends must not wait behind drawing that nobody sees.
    const qint64 frameMs = frameInterval().count();
    // With no earlier rebuild the full frame counts as elapsed, which makes the wait zero. At a 17
    // ms frame, a request 5 ms after the last rebuild waits 12 ms, and one after 40 ms gives -23,
    // which is raised to 0.
    const qint64 sinceMs = m_lastRebuild.isValid() ? m_lastRebuild.elapsed() : frameMs;
    const auto wait = std::chrono::milliseconds(std::max<qint64>(frameMs - sinceMs, 0));
    QTimer::singleShot(wait, Qt::PreciseTimer, this, [this] {
        // A direct call to rebuildNow() clears the flag, and the timer then has nothing left to
        // draw. Having the page as the timer's context also drops the call if the page is
        // destroyed first.
        if (m_rebuildPending) {
            rebuildNow();
        }
    });
}

std::chrono::milliseconds TimelinePage::frameInterval() const {
    const QScreen* shownOn = QWidget::screen();
    // A missing screen or a reported rate of 1 Hz or less falls back to 60 Hz, which also keeps
    // the division below away from zero. Rounding up keeps rebuilds from outpacing the display: 60
    // Hz gives 17 ms and 144 Hz gives 7 ms.
    const double rate = shownOn != nullptr && shownOn->refreshRate() > 1 ? shownOn->refreshRate() : 60.0;
    return std::chrono::milliseconds(static_cast<qint64>(std::ceil(1000.0 / rate)));
}

void TimelinePage::rebuildNow() {
    // Cleared before drawing, so that a request made during the rebuild queues another one instead
    // of being lost. The clock also starts here, so the frame interval runs from the start of one
    // rebuild to the start of the next.
    m_rebuildPending = false;
    m_lastRebuild.start();
    if (m_state && m_screen != nullptr) {
        m_screen->rebuild(screenState());
    }
}

PageScreenState TimelinePage::screenState() const {
    const TimelinePageState& state = *m_state;
    const PageSettings& settings = state.settings();
    // The document, transport and audio are reached through a non-const reference, which this
    // const method can form because constness does not pass through the smart pointer.
    TimelinePageState& page = *m_state;
    return PageScreenState{.fields = state.fields(),
                           .palette = settings.palette,
                           .snapToGrid = settings.snapToGrid,
                           .invertZoomWheel = settings.invertZoomWheel,
                           .followPlayhead = settings.followPlayhead,
                           .backLabel = state.contract().backLabel,
                           .songName = state.contract().song.name,
                           .hasPrevious = state.contract().hasPrevious,
                           .hasNext = state.contract().hasNext,
                           .consoleVisible = state.consoleVisible(),
                           .zoomPercent = m_zoomPercent,
                           .undoLabel = page.document().history().undoLabel(),
                           .redoLabel = page.document().history().redoLabel(),
                           .playing = page.transport().playing(),
                           .beatPulse = page.transport().beatPulse(),
                           .countInBeat = page.transport().countInBeat(),
                           .tempoMap = page.transport().grid(),
                           .takeElapsedMs = page.audio().takeElapsedMs(),
                           .engineReady = m_engine.ready()};
}

TimelineCanvasArgs TimelinePage::canvasCallbacks() {
    TimelineCanvasArgs args;
    // Wraps a step in a callback that takes whatever arguments the canvas supplies and runs the
    // step through guarded() with one shared message prefix. The step is copied into the callback,
    // but the arguments are captured by reference, so they are only good for the duration of the
    // call.
    const auto edit = [this](auto step) {
        return [this, step](auto&&... values) {
            m_state->guarded("Could not change the song: ", [&] { step(values...); });
        };
    };
    // The callbacks keep these references, so they depend on m_state staying the same object for
    // as long as the canvas can call them.
    PageDocument& document = m_state->document();
    Transport& transport = m_state->transport();
    PageAudio& audio = m_state->audio();
    args.onReorderLane = edit([&document](const std::string& dragged, const std::string& target) {
        document.reorderLane(dragged, target);
    });
    args.onCutSection = edit([&document](Ms ms) { document.cutSection(ms); });
    args.onAddMarker = edit([&document] { document.addMarker(); });
    args.onSelectLane = edit([&document](const TimelineLane& lane) { document.selectLane(lane); });
    args.onToggleRecord = edit([&audio](const std::string& laneId) {
        // The task is not awaited, so the callback returns without waiting for the recording;
        // QCoro lets a coroutine run on after its Task object is gone.
        [[maybe_unused]] QCoro::Task<> recording = audio.toggleRecord(laneId);
    });
    args.onAddAudioSublane = edit([&document] { document.addLane("audio"); });
    args.onAddLyric = edit([&document] { document.addTextCue(EventKind::lyric); });
    args.onAddChord = edit([&document] { document.addTextCue(EventKind::chord); });
    args.onResizeCue =
        edit([&document](const Cue& cue, Ms start, Ms length) { document.resizeCue(cue, start, length); });
    args.onLaneHeight =
        edit([&document](const TimelineLane& lane, double height) { document.laneHeight(lane, height); });
    // Height and volume changes are applied step by step without persisting here; persist() is
    // called once from the matching end callback.
    args.onLaneHeightEnd = edit([&document] { document.persist(); });
    args.onClearSelection = edit([&document] { document.clearSelection(); });
    args.onVolumeEnd = edit([&document] { document.persist(); });
    args.onLaneVolume =
        edit([&document](const TimelineLane& lane, double volume) { document.laneVolume(lane, volume); });
    args.onSeek = edit([&transport](Ms ms) { transport.seek(ms); });
    args.onNewAt = edit([&document](Ms ms) { document.edit({.time = ms}); });
    args.onScrubStart = [] {};
    args.onMoveEnd = edit([&document] { document.finishMove(); });
    args.onSelectCue = edit([&document](const Cue& cue) { document.selectCue(cue); });
    args.onEditCue = edit([&document](const Cue& cue) { document.edit({.cue = cue}); });
    args.onMoveCue = edit(
        [&document](const Cue& cue, Ms ms, const std::string& laneId) { document.moveCue(cue, ms, laneId); });
    args.onGoTo = edit([&transport](const Cue& cue) { transport.goTo(cue); });
    args.onToggleCollapse = edit([&document](const TimelineLane& lane) { document.toggleCollapse(lane); });
    args.onRenameLane = edit([&document](const TimelineLane& lane) { document.renameLane(lane); });
    args.onAddBackingSublane = edit([&document] { document.addLane("backing"); });
    args.onAddEvent = edit([&document] { document.edit({.midiEvent = true}); });
    args.onAddAudioCue = edit([&document] { document.edit({.audio = true}); });
    // The lane id "backing" is turned into an empty optional, while another id, such as "lane-3",
    // is passed on as it is.
    args.onImportAudio = edit([&audio](const std::string& laneId) {
        audio.importAudio(laneId == "backing" ? std::nullopt : std::optional<std::string>(laneId));
    });
    return args;
}

void TimelinePage::update(bool visible, bool hasPrevious, bool hasNext, std::string backLabel) {
    m_state->update(visible, hasPrevious, hasNext, std::move(backLabel));
    scheduleRebuild();
}

void TimelinePage::store() {
    m_state->document().store();
}

void TimelinePage::pausePlayback() {
    m_state->transport().pause();
}

void TimelinePage::stopPlayback() {
    m_state->transport().stop();
}

void TimelinePage::startPlayback() {
    m_state->play();
}

// The task is handed to the caller, who can await it before doing anything that needs the
// recording to have ended.
QCoro::Task<> TimelinePage::stopRecording() {
    return m_state->audio().stopRecording();
}

// The panel is created without a parent, so the receiver has to take ownership. It works on this
// page's m_devices, which the destructor destroys.
QWidget* TimelinePage::outputsTab() {
    return new DevicePanel(*m_devices);
}

void TimelinePage::settingsChanged() {
    m_state->settingsChanged();
    // Read after the state has handled the change, so that the devices get the input id from the
    // settings as they then stand.
    m_devices->setMidiInputId(m_state->settings().midiInputId);
    scheduleRebuild();
}

void TimelinePage::leave() {
    m_state->leave();
}

void TimelinePage::undo() {
    m_state->undo();
}

void TimelinePage::redo() {
    m_state->redo();
}

void TimelinePage::setLiveMode(bool on) {
    m_state->fields().liveMode = on;
    scheduleRebuild();
}

void TimelinePage::syncZoom(int percent) {
    // Repeated reports of the same percentage are ignored, so they cost no rebuild.
    if (percent != m_zoomPercent) {
        m_zoomPercent = percent;
        scheduleRebuild();
    }
}

void TimelinePage::toggleFullscreen() {
    m_state->toggleFullscreen();
    scheduleRebuild();
}

void TimelinePage::openSettings() {
    m_state->guarded("Could not open the settings: ", [&] {
        [[maybe_unused]] QCoro::Task<> refreshing = m_devices->refresh();
        SettingsDialog::open(this, m_state->contract().library, m_engine, outputsTab(),
                             [page = QPointer<TimelinePage>(this)] {
                                 if (page) {
                                     page->settingsChanged();
                                 }
                             });
    });
}

void TimelinePage::toggleConsole() {
    m_state->setConsoleVisible(!m_state->consoleVisible());
}

void TimelinePage::clearConsole() {
    m_state->fields().console.clear();
    scheduleRebuild();
}

void TimelinePage::closeConsole() {
    m_state->setConsoleVisible(false);
}

void TimelinePage::toggleMetronome() {
    m_state->guarded("Could not switch the metronome: ",
                     [&] { m_state->transport().updateMetronome(!m_state->fields().metronome); });
}

void TimelinePage::editBpm(const std::string& text) {
    // Only the text is stored, so a half-typed "1" on the way to "120" does not reach the
    // transport from here. submitBpm() passes no value of its own, so the text has to be stored
    // before it is called.
    m_state->fields().bpmField = text;
}

void TimelinePage::submitBpm() {
    m_state->guarded("Could not change the tempo: ", [&] { m_state->transport().updateMetronome(); });
}

void TimelinePage::chooseMetre(int beatsPerBar, int beatUnit) {
    m_state->guarded("Could not change the metre: ", [&] {
        // The fields are written first because updateMetronome() is not given the new metre. The
        // redraw is requested before that call, so the chosen metre is shown even if the call
        // throws.
        m_state->fields().beatsPerBar = beatsPerBar;
        m_state->fields().beatUnit = beatUnit;
        scheduleRebuild();
        m_state->transport().updateMetronome();
    });
}

// Applies each volume step to the fields and the mix without persisting; releaseClickVolume() does
// that once the control is let go.
void TimelinePage::changeClickVolume(double volume) {
    m_state->fields().metronomeVolume = volume;
    scheduleRebuild();
    m_state->transport().startMix();
}

void TimelinePage::releaseClickVolume() {
    m_state->document().persist();
}

void TimelinePage::jump(Ms ms) {
    m_state->guarded("Could not move the playhead: ", [&] { m_state->transport().jump(ms); });
}

void TimelinePage::play() {
    m_state->play();
}

void TimelinePage::stop() {
    // Makes the same transport call as stopPlayback(), but through guarded(), with a message
    // prefix for the user.
    m_state->guarded("Could not stop: ", [&] { m_state->transport().stop(); });
}

void TimelinePage::navigate(int offset) {
    // The host may leave this callback unset, in which case navigation does nothing.
    if (m_state->contract().onNavigate) {
        m_state->guarded("Could not open that song: ", [&] { m_state->contract().onNavigate(offset); });
    }
}

} // namespace vensara
