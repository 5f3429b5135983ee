/*
 * Builds the same song on each call, so a test can rely on its ids and times. One vector is filled
 * kind by kind, with most ids made of a letter and a start time or index, then sorted by start
 * time and handed to the `CueList`.
 */
#include "night_drive.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vensara {

CueList nightDrive() {
    std::vector<Cue> cues;
    const std::pair<const char*, Ms> sections[] = {{"Intro", 8000},    {"Verse 1", 24000}, {"Chorus", 16000},
                                                   {"Verse 2", 24000}, {"Bridge", 8000},   {"Outro", 16000}};
    // Sections follow each other without gaps, at 0, 8000, 32000, 48000, 72000 and 80000, and the
    // last ends at 96000, which must stay equal to `kNightDriveMs`.
    Ms at = 0;
    for (const auto& [name, length] : sections) {
        cues.push_back(Cue({.id = "s" + std::to_string(at),
                            .name = name,
                            .timeMs = at,
                            .kind = EventKind::section,
                            .durationMs = length}));
        at += length;
    }
    const char* chords[] = {"Am", "F", "C", "G"};
    // The last chord starts at 92000 and ends at 95000; each leaves a second free before the next.
    for (int i = 0; i < 24; ++i) {
        cues.push_back(Cue({.id = "c" + std::to_string(i),
                            .name = chords[i % 4],
                            .timeMs = i * 4000,
                            .kind = EventKind::chord,
                            .durationMs = 3000}));
    }
    const char* lines[] = {"The city lights are fading out", "We drive until the morning comes",
                           "And every road leads back to you", "Hold on, hold on"};
    // Lines begin with the first verse at 8000; the last starts at 84000, inside the outro.
    for (int i = 0; i < 20; ++i) {
        cues.push_back(Cue({.id = "l" + std::to_string(i),
                            .name = lines[i % 4],
                            .timeMs = 8000 + i * 4000,
                            .kind = EventKind::lyric,
                            .durationMs = 3000}));
    }
    cues.push_back(Cue({.id = "m1", .name = "Patch", .timeMs = 2000, .kind = EventKind::programChange}));
    cues.push_back(Cue({.id = "b1",
                        .name = "Strings",
                        .timeMs = 8000,
                        .kind = EventKind::backing,
                        .audioId = "strings",
                        .audioDurationMs = 40000,
                        .laneId = "backing-1"}));
    // Stable, so cues at one time keep the order they were added in: at 8000 that is s8000, c2,
    // l0, b1.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.timeMs() < b.timeMs(); });
    return CueList(std::move(cues));
}

} // namespace vensara
