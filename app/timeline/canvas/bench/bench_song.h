/*
 * Builds the same large song on every run, without random numbers, so that timings can be
 * compared. bigSong fills a list with 100 sections and then 9,900 other cues whose kind follows
 * from the counter modulo 8. bigLanes supplies the lanes, and the lane ids written into the cues
 * have to match the ids added there.
 */
#pragma once

// The song both canvas benchmarks measure: 10,000 cues over one hour.
#include "sequence.h"
#include "timeline_lane.h"

#include <string>
#include <utility>
#include <vector>

namespace vensara::bench {

constexpr Ms kLength = 3600000;

// Events, text lines, audio cues over three sublanes, backing tracks over two, markers and sections. Long
// lyric lines overlap the next ones; a benchmark that grabs a single line keeps them short.
inline CueList bigSong(Ms lyricMs, Ms chordMs) {
    std::vector<Cue> cues;
    cues.reserve(10000);
    // The sections lie end to end and fill the song exactly: 100 times 36,000 ms is kLength.
    for (int i = 0; i < 100; ++i) {
        cues.emplace_back(CueData{.id = "s" + std::to_string(i),
                                  .name = "Part " + std::to_string(i + 1),
                                  .timeMs = i * 36000,
                                  .kind = EventKind::section,
                                  .durationMs = 36000});
    }
    for (int i = 0; cues.size() < 10000; ++i) {
        // Starts are 397 ms apart and wrap before the last 20 seconds, which leaves room for the
        // 15-second clips. Cue 9017 starts at 3,579,749 ms and cue 9018 wraps to 146 ms, so the
        // cues are not handed over in time order and the later ones overlap the earliest.
        const Ms t = static_cast<Ms>(i) * 397 % (kLength - 20000);
        const std::string id = "c" + std::to_string(i);
        switch (i % 8) {
        case 0:
        case 1:
            cues.emplace_back(CueData{.id = id,
                                      .name = "Line of the lyric",
                                      .timeMs = t,
                                      .kind = EventKind::lyric,
                                      .durationMs = lyricMs});
            break;
        case 2:
        case 3:
            cues.emplace_back(CueData{
                .id = id, .name = "Am7", .timeMs = t, .kind = EventKind::chord, .durationMs = chordMs});
            break;
        case 4:
            // The counter is 4, 12, 20 and so on here, which gives audio-2, audio-1, audio-3 in
            // turn. The audio ids repeat, so many cues share one clip.
            cues.emplace_back(CueData{.id = id,
                                      .name = "Hit",
                                      .timeMs = t,
                                      .kind = EventKind::audio,
                                      .audioId = "a" + std::to_string(i % 40),
                                      .audioDurationMs = 6000,
                                      .laneId = "audio-" + std::to_string(i % 3 + 1)});
            break;
        case 5:
            cues.emplace_back(CueData{.id = id,
                                      .name = "Bed",
                                      .timeMs = t,
                                      .kind = EventKind::backing,
                                      .audioId = "b" + std::to_string(i % 20),
                                      .audioDurationMs = 15000,
                                      .laneId = "backing-" + std::to_string(i % 2 + 1)});
            break;
        case 6:
            // Tempos run through 106, 114, 122, 130 and 138, so the song has many tempo changes
            // for a tempo map to handle.
            cues.emplace_back(CueData{
                .id = id, .name = "Tempo", .timeMs = t, .kind = EventKind::tempo, .tempo = 100 + i % 40});
            break;
        default:
            cues.emplace_back(CueData{
                .id = id, .name = "Marker", .timeMs = t, .kind = EventKind::note, .laneId = "markers"});
            break;
        }
    }
    return CueList(std::move(cues));
}

// The default lanes and the extra sublanes the song's cues use.
inline LaneList bigLanes() {
    // Works on a copy of the default lanes and appends to it, so the extra sublanes come last.
    std::vector<TimelineLane> lanes = defaultLanes().toVector();
    lanes.push_back({.id = "audio-2", .name = "Audio Cues 2"});
    lanes.push_back({.id = "audio-3", .name = "Audio Cues 3"});
    lanes.push_back({.id = "backing-2", .name = "Backing Tracks 2"});
    return LaneList(std::move(lanes));
}

} // namespace vensara::bench
