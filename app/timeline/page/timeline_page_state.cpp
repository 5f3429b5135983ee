/*
 * Runs one open song: builds the transport, the document and the audio link over one shared
 * PageFields, loads the song into it and turns user actions into calls on those three. Start-up is
 * asynchronous: the busy state ends when the audio is prepared on a running engine, when the
 * engine reports an error, or when the start timer fires. Coroutines and engine hooks can outlast
 * the page, so they test a weak pointer to m_self before touching a member. Exceptions from user
 * actions are mostly caught by guarded() and reported on the console.
 */
#include "timeline_page_state.h"

#include "errors.h"
#include "library_store.h"
#include "sections.h"
#include "settings_keys.h"
#include "timeline_lane.h"

#include <algorithm>
#include <vector>

namespace vensara {

TimelinePageState::TimelinePageState(PageContract contract, PageServices services,
                                     std::function<void()> rebuild)
    : m_contract(std::move(contract))
    , m_engine(services.engine)
    , m_clock(std::move(services.clock))
    , m_rebuild(std::move(rebuild)) {
    m_fields.busyText = "Loading song...";
    // The hooks reach m_document and m_audio through this, and both are still null here. They may
    // run only once the constructor has made all three parts.
    m_transport = std::make_unique<Transport>(m_fields,
                                              TransportHooks{[this] { this->rebuild(); },
                                                             [this] { m_document->persist(); },
                                                             [this] {
                                                                 // The transport calls this on each pause too, even
                                                                 // when nothing was playing, so the receiver must
                                                                 // bear repeated calls.
                                                                 if (m_contract.onTransportChanged) {
                                                                     m_contract.onTransportChanged();
                                                                 }
                                                             }},
                                              m_engine, services.midi, m_clock);
    m_document = std::make_unique<PageDocument>(
        m_fields, *m_transport, m_contract.library, services.dialogs, m_contract.song,
        PageDocumentHooks{[this] { this->rebuild(); }, [this] { m_audio->startPreparing(); }});
    m_audio = std::make_unique<PageAudio>(m_fields, *m_transport, *m_document, m_engine,
                                          std::move(services.audioStore), services.dialogs, m_clock,
                                          [this] { this->rebuild(); });

    m_audioChanged = m_engine.listen([this] { this->rebuild(); });
    m_fields.busy = !m_engine.ready();
    if (m_fields.busy) {
        m_waitingForStart = true;
        m_audioStartTimeout = m_clock->every(kAudioStartTimeout, [this] { audioStartTimedOut(); });
    }
    // The hooks hold only a weak pointer, so a call that comes after the page is gone does
    // nothing.
    const Alive alive = m_self;
    m_readyHook = std::make_shared<const std::function<void()>>([alive] {
        if (const auto self = alive.lock()) {
            [[maybe_unused]] QCoro::Task<> ready = (*self)->onReady();
        }
    });
    m_errorHook = std::make_shared<const std::function<void(const std::string&)>>(
        [alive, reported = m_audio->errorHook()](const std::string& text) {
            if (const auto self = alive.lock()) {
                (*self)->endStartWait();
                reported(text);
            }
        });
    // The hooks are set before initialize(), so that a start or failure reported from within that
    // call is not missed.
    m_engine.setOnReady(m_readyHook);
    m_engine.setOnRecovered(std::make_shared<const std::function<void()>>(m_audio->recoveredHook()));
    m_engine.setOnError(m_errorHook);
    m_engine.initialize();
    [[maybe_unused]] QCoro::Task<> reading = initialize();
}

TimelinePageState::~TimelinePageState() {
    m_audioStartTimeout.reset();
    // The transport, the take and the document go with their owners below, in the order they were made
    // backwards; the engine keeps running for the next page.
    m_audioChanged.reset();
    // The hooks are kept as members so that the same objects that were set can be handed back
    // here.
    m_engine.clearOnReady(m_readyHook);
    m_engine.clearOnError(m_errorHook);
    // The audio link was given references to the document and the transport, and the document one
    // to the transport, so each goes before what it refers to.
    m_audio.reset();
    m_document.reset();
    m_transport.reset();
}

void TimelinePageState::rebuild() {
    if (m_rebuild) {
        m_rebuild();
    }
}

// The transport stamps the report with the playhead's position and redraws, so callers need no
// rebuild() of their own.
void TimelinePageState::message(const std::string& text, ReportKind kind) {
    m_transport->message(text, kind);
}

// Runs inside the constructor as far as the co_await, so the fields are filled before the audio is
// prepared.
QCoro::Task<> TimelinePageState::initialize() {
    const Song& song = m_contract.song;
    m_fields.chosenLengthMs = song.chosenDuration.value_or(song.duration);
    // The length comes first: tidying the sections and clamping the position both depend on it.
    m_fields.lengthMs = timelineDuration(song.cues, m_fields.chosenLengthMs);
    m_fields.cues = tidySections(song.cues, m_fields.lengthMs, newId());
    m_fields.bpm = song.bpm;
    m_fields.metronome = song.metronome;
    m_fields.beatsPerBar = song.beatsPerBar;
    m_fields.beatUnit = song.beatUnit;
    m_fields.metronomeVolume = song.metronomeVolume;
    // A stored position past the end lands on the end: 200000 in a song of 180000 ms becomes
    // 180000, and the next play then starts from 0.
    m_fields.positionMs = std::clamp<Ms>(song.position, 0, m_fields.lengthMs);
    // The transport was built on empty fields. This gives its cursors the loaded cues and sets
    // them at the playhead, so it must follow both assignments.
    m_transport->takeCues(true);
    m_fields.bpmField = std::to_string(m_fields.bpm);
    m_fields.lanes = normalizeLanes(song.lanes);
    m_document->resetHistory();
    try {
        m_consoleVisible = settings::flagOn(settingsOf(m_contract.library)(settings::kConsoleVisible));
    } catch (const std::exception& error) {
        // After a failed read the console stays hidden, its initial value, and loading goes on.
        message("Could not read the settings: " + textFormOf(error), ReportKind::failure);
    }
    readSettings();

    m_fields.loaded = true;
    rebuild();
    m_document->persist();
    const Alive alive = m_self;
    QCoro::Task<> preparing = m_audio->prepareAudio();
    co_await preparing;
    // The page is tested first because m_engine is a member. If the engine is not running yet, the
    // wait goes on until onReady(), an error or the time-out ends it.
    if (!alive.expired() && m_engine.ready()) {
        endStartWait();
        rebuild();
    }
}

QCoro::Task<> TimelinePageState::onReady() {
    // The engine has started: a slow preparation of the song's audio is no time-out.
    m_audioStartTimeout.reset();
    // Only the timer has ended so far; m_waitingForStart stays set, so the page remains busy until
    // the preparation is done.
    const Alive alive = m_self;
    QCoro::Task<> preparing = m_audio->prepareAudio();
    co_await preparing;
    if (alive.expired()) {
        co_return;
    }
    endStartWait();
    rebuild();
}

void TimelinePageState::audioStartTimedOut() {
    // False when the wait has already ended, so the time-out is reported once at most, though the
    // ticker is a repeating one.
    if (endStartWait()) {
        message("Audio initialization timed out. You can continue editing.", ReportKind::failure);
    }
}

// Only the wait for the engine's start ends here: an import's own busy overlay stays until the import ends.
bool TimelinePageState::endStartWait() {
    // Does not redraw; that is left to the caller.
    m_audioStartTimeout.reset();
    if (!m_waitingForStart) {
        return false;
    }
    m_waitingForStart = false;
    m_fields.busy = false;
    return true;
}

void TimelinePageState::readSettings() {
    try {
        // Qualified because the member of the same name hides the free function. If it throws,
        // m_settings keeps its last values: the defaults at first, later those of the last good
        // read.
        m_settings = vensara::readSettings(settingsOf(m_contract.library));
    } catch (const std::exception& error) {
        // The page works by the defaults meanwhile.
        message("Could not read the settings: " + textFormOf(error), ReportKind::failure);
    }
    // The transport sees only PageFields, so the settings it uses are copied there after every
    // read.
    m_fields.jumpTarget = m_settings.jumpTarget;
    m_fields.sourceRoutes = m_settings.sourceRoutes;
    m_fields.countInSetting = m_settings.countInSetting;
    m_fields.countInEverywhere = m_settings.countInEverywhere;
}

void TimelinePageState::settingsChanged() {
    // Behind the library too: a song playing there takes its new routes at once.
    const std::map<AudioSource, AudioRoute> routes = m_fields.sourceRoutes;
    readSettings();
    rebuild();
    // Compared with a copy, since readSettings() overwrites the field. A change to other settings,
    // or a failed read, leaves the audio routing alone.
    if (m_fields.sourceRoutes != routes) {
        [[maybe_unused]] QCoro::Task<> routing = m_audio->applyRouting();
    }
}

void TimelinePageState::store(std::string_view key, std::string_view value) {
    if (m_contract.library == nullptr) {
        return;
    }
    try {
        m_contract.library->setSetting(key, value);
    } catch (const std::exception& error) {
        // The value in memory stays as chosen even though it was not saved.
        message("Could not save your changes: " + textFormOf(error), ReportKind::failure);
    }
}

void TimelinePageState::setConsoleVisible(bool visible) {
    m_consoleVisible = visible;
    rebuild();
    store(settings::kConsoleVisible, settings::flagText(visible));
}

// The caller builds the report before the flag flips, so it must describe the negated value: with
// snapping off, the text says "on" and the flag then becomes true. The report also redraws the
// screen.
void TimelinePageState::toggleSetting(bool& flag, std::string_view key, const std::string& report) {
    flag = !flag;
    store(key, settings::flagText(flag));
    message(report);
}

void TimelinePageState::leaveLiveMode() {
    m_fields.liveMode = false;
    rebuild();
}

void TimelinePageState::undo() {
    guarded("Could not undo: ", [&] { m_document->undo(); });
}

void TimelinePageState::redo() {
    guarded("Could not redo: ", [&] { m_document->redo(); });
}

void TimelinePageState::toggleFullscreen() {
    if (m_contract.toggleFullscreen) {
        guarded("Could not switch full screen: ", [&] { m_contract.toggleFullscreen(); });
    }
}

// Acts as a toggle: while playing or starting it pauses, and while a take starts or stops it does
// nothing.
void TimelinePageState::play() {
    // Playback reports its own failures; what escapes it is reported here.
    guarded("Could not start playback: ",
            [&] { [[maybe_unused]] QCoro::Task<> playing = m_transport->play(); });
}

// An exception is reported and gives false, the same as when nothing was deleted.
bool TimelinePageState::deleteSelection() {
    return guarded("Could not delete: ", [&] { return m_document->deleteSelection(); });
}

// While playing, moves between jump points; when stopped, by beats with the metronome on,
// otherwise by a second, so 5000 ms forward gives 6000.
bool TimelinePageState::step(bool forward) {
    return guarded("Could not move the playhead: ", [&] { return m_transport->step(forward); });
}

bool TimelinePageState::goToJumpPoint(int index) {
    return guarded("Could not move the playhead: ", [&] {
        const std::vector<Cue> points = jumpPoints(m_fields.cues, m_fields.jumpTarget);
        // The index counts from 0: with three points, 0 to 2 are accepted, while 3 or -1 moves
        // nothing.
        if (index < 0 || static_cast<std::size_t>(index) >= points.size()) {
            return false;
        }
        m_transport->goTo(points[static_cast<std::size_t>(index)]);
        return true;
    });
}

void TimelinePageState::runShortcut(ShortcutAction action) {
    guarded("Could not run the shortcut: ", [&] { runShortcutStep(action); });
}

void TimelinePageState::runShortcutStep(ShortcutAction action) {
    const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
    switch (action) {
    case ShortcutAction::addEvent:
        m_document->edit({.midiEvent = true});
        return;
    case ShortcutAction::addLyric:
        m_document->addTextCue(EventKind::lyric);
        return;
    case ShortcutAction::addMarker:
        m_document->addMarker();
        return;
    case ShortcutAction::addSection:
        m_document->cutSection(m_fields.positionMs);
        return;
    case ShortcutAction::toStart:
        // Unlike stop(), a seek keeps a running playback going from the start.
        m_transport->seek(0);
        return;
    case ShortcutAction::liveMode:
        // Not stored as a setting. It also affects the next play, which counts in when live mode
        // and countInSetting are both on.
        m_fields.liveMode = !m_fields.liveMode;
        rebuild();
        return;
    case ShortcutAction::snapToGrid:
        toggleSetting(m_settings.snapToGrid, settings::kSnapToGrid,
                      "Snap to the grid " + onOff(!m_settings.snapToGrid) + ".");
        return;
    case ShortcutAction::followPlayhead:
        toggleSetting(m_settings.followPlayhead, settings::kFollowPlayhead,
                      "Following the playhead " + onOff(!m_settings.followPlayhead) + ".");
        return;
    case ShortcutAction::invertWheel:
        toggleSetting(m_settings.invertZoomWheel, settings::kInvertZoomWheel,
                      std::string("Zoom wheel ") + (!m_settings.invertZoomWheel ? "inverted" : "normal") +
                          ".");
        return;
    }
}

// Changes the contract's values only, without redrawing.
void TimelinePageState::update(bool visible, bool hasPrevious, bool hasNext, std::string backLabel) {
    m_contract.visible = visible;
    m_contract.hasPrevious = hasPrevious;
    m_contract.hasNext = hasNext;
    m_contract.backLabel = std::move(backLabel);
}

void TimelinePageState::lifecycleChanged(bool resumed) {
    if (!resumed) {
        m_document->persist();
    }
}

void TimelinePageState::leave() {
    if (m_fields.recordBusy) {
        return;
    }
    guarded("Could not leave the song: ", [&] {
        // onClose runs only after persist() returns true; a false result or an exception leaves
        // the page open.
        if (m_document->persist() && m_contract.onClose) {
            m_contract.onClose();
        }
    });
}

} // namespace vensara
