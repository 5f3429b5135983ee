// Cues for the stage view's tests and benchmark: single cues, and a whole song with sections, chords and
// lyric lines.
#pragma once

#include "sequence.h"

#include <string>
#include <utility>

namespace vensara {

inline Cue liveCue(EventKind kind, std::string name, Ms time, Ms duration) {
    CueData d;
    d.id = std::string(kindName(kind)) + "-" + std::to_string(time) + "-" + name;
    d.name = std::move(name);
    d.kind = kind;
    d.timeMs = time;
    d.durationMs = duration;
    return Cue(std::move(d));
}

// 96 s: six sections, a chord every 2 s, a lyric line every 4 s from 8 s on.
inline CueList liveSong() {
    CueList cues;
    const std::pair<const char*, Ms> sections[] = {{"Intro", 8000},    {"Verse 1", 24000}, {"Chorus", 16000},
                                                   {"Verse 2", 24000}, {"Bridge", 8000},   {"Outro", 16000}};
    Ms at = 0;
    for (const auto& [name, length] : sections) {
        cues = cues.pushBack(liveCue(EventKind::section, name, at, length));
        at += length;
    }
    const char* chords[] = {"Am", "F", "C", "G", "Em7", "Dsus4", "C", "G/B"};
    for (int i = 0; i < 48; ++i) {
        cues = cues.pushBack(liveCue(EventKind::chord, chords[i % 8], i * 2000, 1500));
    }
    const char* lines[] = {"The city lights are fading out",
                           "We drive until the morning comes",
                           "And every road leads back to you",
                           "Hold on, hold on",
                           ("A song we used to sing out loud across the empty summer fields, until the "
                            "stars came down and the night was over"),
                           "Sing it again"};
    for (int i = 0; i < 22; ++i) {
        cues = cues.pushBack(liveCue(EventKind::lyric, lines[i % 6], 8000 + i * 4000, 3000));
    }
    return cues;
}

} // namespace vensara
