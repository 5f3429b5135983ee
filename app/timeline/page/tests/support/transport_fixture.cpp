/*
 * Builds cues for transport tests and runs a `Transport` on the fixture's fields, engine and
 * clock. The special cue builders start from `cueOf`, copy its data, set what their kind needs and
 * make a new cue. The hooks given to the transport only count their calls, and the console readers
 * turn the fields' log into plain text to compare.
 */
#include "transport_fixture.h"

#include <algorithm>

namespace vensara::test_support {

Cue cueOf(EventKind kind, std::string id, Ms t) {
    CueData data;
    // Copied before the next line moves `id` away.
    data.name = id;
    data.id = std::move(id);
    data.timeMs = t;
    data.kind = kind;
    return Cue(std::move(data));
}

Cue midiCue(std::string id, Ms t, std::vector<MidiMessage> messages) {
    CueData data = cueOf(EventKind::noteOn, std::move(id), t).data();
    data.messages = std::move(messages);
    return Cue(std::move(data));
}

Cue tempoCue(std::string id, Ms t, int bpm) {
    CueData data = cueOf(EventKind::tempo, std::move(id), t).data();
    data.tempo = bpm;
    return Cue(std::move(data));
}

Cue clickCue(std::string id, Ms t, bool on) {
    CueData data = cueOf(EventKind::metronome, std::move(id), t).data();
    data.on = on;
    return Cue(std::move(data));
}

Cue countInCue(std::string id, Ms t, CountIn style) {
    CueData data = cueOf(EventKind::countIn, std::move(id), t).data();
    data.count = style;
    return Cue(std::move(data));
}

Cue clipCue(EventKind kind, std::string id, Ms t, std::string lane) {
    CueData data = cueOf(kind, std::move(id), t).data();
    // Reads `data.id`, as `id` itself was moved into `cueOf`.
    data.audioId = "clip-" + data.id;
    data.audioDurationMs = 2000;
    data.durationMs = 2000;
    data.laneId = std::move(lane);
    return Cue(std::move(data));
}

void TransportFixture::TearDown() {
    // The transport goes first, while the engine and clock it was given are still there; steps
    // still waiting are resumed only after that.
    transport.reset();
    engine.releaseAll();
    clock->wakeAll();
}

void TransportFixture::makeTransport(TransportMidi* midi) {
    // Ends the old transport before the new one is built; the assignment alone would have both
    // alive on the same fields for a moment.
    transport.reset();
    transport = std::make_unique<Transport>(
        fields,
        TransportHooks{[this] { ++rebuilds; }, [this] { ++persists; }, [this] { ++transportChanges; }},
        engine, midi, clock);
}

void TransportFixture::play() {
    // A test that needs MIDI calls `makeTransport` with it beforehand, and that transport is then
    // kept.
    if (!transport) {
        makeTransport();
    }
    transport->play();
}

std::vector<std::string> TransportFixture::console() const {
    std::vector<std::string> lines;
    for (const ConsoleLine& line : fields.console.lines()) {
        lines.push_back(line.text);
    }
    return lines;
}

std::vector<std::string> TransportFixture::cueLines() const {
    std::vector<std::string> lines;
    for (const ConsoleLine& line : fields.console.lines()) {
        // Searching backwards from position 0 matches only at the start, so a line with "["
        // further in is kept.
        if (line.text.rfind("[", 0) != 0) {
            lines.push_back(line.text);
        }
    }
    // The result runs in the opposite order to `console()`.
    std::reverse(lines.begin(), lines.end());
    return lines;
}

} // namespace vensara::test_support
