/*
 * Exercises validateSong, which gives back the serialized text of a song's cues or throws
 * FormatError for a cue it rejects. longSong builds acceptable songs of a chosen size, and two
 * helpers each spoil one cue in a different way. Because the two faults carry different messages,
 * the message that arrives shows which of two spoiled cues was reported.
 */
#include "errors.h"
#include "song_validation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vensara {
namespace {

// A song with many cues, a few of them with texts that need escaping.
Song longSong(int count) {
    std::vector<Cue> cues;
    for (int i = 0; i < count; ++i) {
        CueData d;
        d.id = "cue-" + std::to_string(i);
        d.name = i % 3 == 0 ? "Caf\u00e9 \"" + std::to_string(i) + "\"" : "Marker";
        d.kind = i % 2 == 0 ? EventKind::note : EventKind::noteOn;
        d.timeMs = i * 100;
        cues.push_back(Cue(std::move(d)));
    }
    Song song;
    song.cues = CueList(std::move(cues));
    return song;
}

Cue unreadable(Cue cue) {
    CueData d = cue.data();
    d.timeMs = -1;
    return Cue(std::move(d));
}

Cue misplacedBacking(Cue cue) {
    CueData d = cue.data();
    d.kind = EventKind::backing;
    d.laneId = "backing";
    d.audioId = "clip";
    d.audioDurationMs = 5000;
    return Cue(std::move(d));
}

TEST(ValidateSong, GivesEveryCuesStoredText) {
    for (const int count : {0, 1, 511, 512, 1537, 10000}) {
        SCOPED_TRACE(count);
        // The texts are looked up by the address of a cue's data, so the song that was validated
        // must stay alive and be the one used for the lookups below.
        const Song song = longSong(count);
        const CueTexts texts = validateSong(song);
        ASSERT_EQ(texts.size(), song.cues.size());
        for (std::size_t i = 0; i < song.cues.size(); ++i) {
            ASSERT_EQ(texts.at(&song.cues[i].data()), song.cues[i].toJson().dump()) << i;
        }
    }
}

TEST(ValidateSong, ALongSongReportsItsFirstFailingCue) {
    // The cue with the lower index must decide the error, whichever fault it has: with the
    // unreadable cue at 5002 and the misplaced one at 5001, the backing track message is expected.
    const struct {
        const char* what;
        std::size_t unreadableAt;
        std::size_t misplacedAt;
        std::string message;
    } cases[] = {
        {"unreadable first, far apart", 10, 9990, "Invalid cue"},
        {"misplaced first, far apart", 9990, 10, "Invalid backing track."},
        {"unreadable first, side by side", 5001, 5002, "Invalid cue"},
        {"misplaced first, side by side", 5002, 5001, "Invalid backing track."},
        {"misplaced first, at the ends", 9999, 0, "Invalid backing track."},
    };
    const Song song = longSong(10000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both replacements are made from cues of the unchanged song, and set returns the list
        // that the next set works on, so one case does not leak into the next.
        Song changed = song;
        changed.cues = changed.cues.set(c.unreadableAt, unreadable(song.cues[c.unreadableAt]))
                           .set(c.misplacedAt, misplacedBacking(song.cues[c.misplacedAt]));
        try {
            validateSong(changed);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

} // namespace
} // namespace vensara
