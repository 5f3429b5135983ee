/*
 * Plays the page for a screen under test. Fields hold what the screen shows, and `state` gathers
 * them into the value the screen is rebuilt from. An action first changes the fields it concerns,
 * if any, and then ends in `called`, which writes it down and rebuilds, so the screen shows the
 * new values by the time the action returns.
 */
#include "screen_fixture.h"

#include "windows_window.h"

#include <algorithm>

namespace vensara {

// The tempo map is worked out anew on each call, so a changed metre or cue list shows at the next
// rebuild.
PageScreenState ScreenPage::state() const {
    return PageScreenState{.fields = fields,
                           .palette = palette,
                           .backLabel = backLabel,
                           .songName = songName,
                           .hasPrevious = hasPrevious,
                           .hasNext = hasNext,
                           .consoleVisible = consoleVisible,
                           .zoomPercent = zoomPercent,
                           .undoLabel = undoLabel,
                           .redoLabel = redoLabel,
                           .playing = playing,
                           .beatPulse = beatPulse,
                           .countInBeat = countInBeat,
                           .tempoMap = TempoMap::of(fields.bpm, fields.beatsPerBar, fields.beatUnit,
                                                    fields.cues, fields.lengthMs),
                           .engineReady = engineReady};
}

std::unique_ptr<PageScreen> ScreenPage::makeScreen(TimelineCanvasArgs callbacks) {
    auto screen = std::make_unique<PageScreen>(*this, levels, std::move(callbacks));
    // The caller owns the screen and this pointer is not cleared with it, so no action or rebuild
    // may follow the screen's end. A second screen takes over the rebuilds from the first.
    m_screen = screen.get();
    rebuild();
    return screen;
}

void ScreenPage::rebuild() {
    // Without a screen the actions still change fields and are written down.
    if (m_screen != nullptr) {
        m_screen->rebuild(state());
    }
}

void ScreenPage::called(std::string call) {
    // Written down before the rebuild, so that an action set off by the rebuild would be listed
    // after its cause.
    calls.push_back(std::move(call));
    rebuild();
}

void ScreenPage::leave() {
    called("leave");
}

void ScreenPage::undo() {
    called("undo");
}

void ScreenPage::redo() {
    called("redo");
}

void ScreenPage::setLiveMode(bool on) {
    fields.liveMode = on;
    called(on ? "live on" : "live off");
}

void ScreenPage::syncZoom(int percent) {
    zoomPercent = percent;
    called("zoom " + std::to_string(percent));
}

void ScreenPage::toggleFullscreen() {
    fullscreen::WindowsWindow::toggleFullscreen();
    called("fullscreen");
}

void ScreenPage::openSettings() {
    called("settings");
}

void ScreenPage::toggleConsole() {
    consoleVisible = !consoleVisible;
    called("console");
}

void ScreenPage::clearConsole() {
    fields.console.clear();
    called("clear console");
}

void ScreenPage::closeConsole() {
    consoleVisible = false;
    called("close console");
}

void ScreenPage::toggleMetronome() {
    fields.metronome = !fields.metronome;
    called("metronome");
}

void ScreenPage::editBpm(const std::string& text) {
    // Only the typed text changes; `fields.bpm`, which the tempo map uses, stays as it is, also
    // after `submitBpm`.
    fields.bpmField = text;
    called("bpm " + text);
}

void ScreenPage::submitBpm() {
    called("submit bpm");
}

void ScreenPage::chooseMetre(int beatsPerBar, int beatUnit) {
    fields.beatsPerBar = beatsPerBar;
    fields.beatUnit = beatUnit;
    called("metre " + std::to_string(beatsPerBar) + "/" + std::to_string(beatUnit));
}

void ScreenPage::changeClickVolume(double volume) {
    fields.metronomeVolume = volume;
    // The entry leaves out the value, which a test reads from `fields.metronomeVolume`.
    called("click volume");
}

void ScreenPage::releaseClickVolume() {
    called("click volume released");
}

void ScreenPage::jump(Ms ms) {
    // The position is held within the song but the entry keeps what was asked: `jump(-500)` moves
    // to 0 and writes "jump -500".
    fields.positionMs = std::clamp<Ms>(ms, 0, fields.lengthMs);
    called("jump " + std::to_string(ms));
}

void ScreenPage::play() {
    // A second call pauses, and is also written down as "play". Neither this nor `stop` moves the
    // position.
    playing = !playing;
    called("play");
}

void ScreenPage::stop() {
    playing = false;
    called("stop");
}

void ScreenPage::navigate(int offset) {
    called("navigate " + std::to_string(offset));
}

} // namespace vensara
