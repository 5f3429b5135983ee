#pragma once

#include "sequence.h"

#include <cstdint>
#include <string_view>

namespace vensara {

inline bool isClipKind(EventKind kind) {
    return kind == EventKind::audio || kind == EventKind::backing;
}

inline bool hasExtentKind(EventKind kind) {
    return kind == EventKind::lyric || kind == EventKind::chord || kind == EventKind::section;
}

// The one definition of a cue's stored form: its keys in order, each only where its condition holds, handed
// to `out` as out.text(key, text), out.integer(key, number), out.flag(key, on) and out.messages(key,
// messages). `Cue::toJson` builds the JSON value from it, and the library writes cue rows from it without
// building one.
template <class Out> void emitCueForm(const Cue& cue, Out& out) {
    const CueData& d = cue.data();
    out.text("id", d.id);
    out.text("name", d.name);
    out.integer("timeMs", d.timeMs);
    out.text("kind", kindName(d.kind));
    out.integer("channel", d.channel);
    out.integer("number", d.number);
    out.integer("value", d.value);
    if (isEvent(d.kind)) {
        out.text("laneId", "events");
    } else if (d.kind == EventKind::audio) {
        out.text("laneId", d.laneId.starts_with("audio-") ? std::string_view(d.laneId) : "audio-1");
    } else if (d.kind == EventKind::backing) {
        out.text("laneId", d.laneId);
    }
    if (isMidi(d.kind)) {
        if (d.messages.empty()) {
            out.messages("messages", {MidiMessage{d.kind, d.channel, d.number, d.value}});
        } else {
            out.messages("messages", d.messages);
        }
    }
    switch (d.kind) {
    case EventKind::note:
        out.text("note", d.note);
        break;
    case EventKind::tempo:
        out.integer("tempo", d.tempo.value_or(120));
        break;
    case EventKind::metronome:
        out.flag("on", d.on.value_or(true));
        break;
    case EventKind::countIn: {
        const CountIn style = d.count.value_or(CountIn::four);
        out.text("count", countInName(style));
        out.integer("beats", storedBeats(style));
        break;
    }
    default:
        break;
    }
    if (hasExtentKind(d.kind) || isClipKind(d.kind)) {
        out.integer("durationMs", d.durationMs);
    }
    if (isClipKind(d.kind) && d.offsetMs > 0) {
        out.integer("offsetMs", d.offsetMs);
    }
    if (d.audioId) {
        out.text("audioId", *d.audioId);
        out.integer("audioDurationMs", d.audioDurationMs);
    }
}

} // namespace vensara
