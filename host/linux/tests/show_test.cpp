// A whole show on the real program, seen from outside it: a library made through the store, a JACK server on
// its dummy driver with a receiver for the program's MIDI and audio, the program itself on a private X server
// driven by X input events only, and afterwards the library file read with the sqlite3 tool.
#include "audio_store.h"
#include "jack_peer.h"
#include "library_store.h"
#include "program_session.h"
#include "routing.h"
#include "sequence.h"
#include "show_sync.h"
#include "tempo_map.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::CommandResult;
using test_support::framesBetween;
using test_support::JackPeer;
using test_support::ProgramSession;
using test_support::ReceivedAudio;
using test_support::ReceivedMessage;
using test_support::runCommand;
using test_support::waitUntil;
using test_support::WindowArea;
using test_support::WindowPoint;

constexpr std::int64_t kFramesPerMs = JackPeer::kRate / 1000;
constexpr std::int64_t kPeriod = JackPeer::kPeriod;

// Where the controls are, in the window's own pixels, as the program's screenshots show them.
constexpr WindowPoint kFirstTile{139, 253};  // the first collection of the grid
constexpr WindowPoint kFirstSong{1060, 115}; // the first row of the songs pane, at the right
constexpr WindowPoint kPageSettings{1212, 24};
constexpr WindowPoint kAudioMidiTab{314, 213};
constexpr WindowPoint kMidiOutputField{858, 356};
constexpr WindowPoint kFirstPortItem{857, 359}; // the drop-down's list opens over the field
constexpr WindowPoint kSettingsDone{1014, 627};
constexpr WindowPoint kNextSong{1092, 645};
// The top bar's Undo and Redo buttons: each lights up when it has something to do, and the playhead never
// crosses them.
constexpr WindowArea kUndoButton{537, 6, 36, 36};
constexpr WindowArea kRedoButton{576, 6, 36, 36};

constexpr Ms kOpeningMs = 14'000;
constexpr Ms kBackingAtMs = 4000;
constexpr std::size_t kBackingFrames = 4 * 48'000;
const std::string kBackingId = "show-backing";

Cue midi(std::string id, Ms at, EventKind kind, int number, int value = 100) {
    return Cue(
        {.id = std::move(id), .name = "MIDI", .timeMs = at, .number = number, .value = value, .kind = kind});
}

Cue text(std::string id, Ms at, EventKind kind, std::string name, Ms length) {
    return Cue(
        {.id = std::move(id), .name = std::move(name), .timeMs = at, .kind = kind, .durationMs = length});
}

// The opening number: a bar counted in, then notes with their offs on every beat, two control changes and a
// program change, a backing track from beat 8, a tempo change to 150 BPM at 8 s, sections, chords and lyrics,
// the click on throughout.
CueList openingCues() {
    std::vector<Cue> cues;
    cues.push_back(Cue({.id = "count", .timeMs = 2000, .kind = EventKind::countIn, .count = CountIn::four}));
    cues.push_back(Cue({.id = "tempo", .timeMs = 8000, .kind = EventKind::tempo, .tempo = 150}));
    cues.push_back(text("s1", 0, EventKind::section, "Count", 2000));
    cues.push_back(text("s2", 2000, EventKind::section, "Verse", 6000));
    cues.push_back(text("s3", 8000, EventKind::section, "Chorus", 6000));
    const char* chords[] = {"C", "G", "Am", "F"};
    for (int i = 0; i < 4; ++i) {
        cues.push_back(text("c" + std::to_string(i), 2000 + i * 2000, EventKind::chord, chords[i], 2000));
    }
    cues.push_back(text("l1", 2000, EventKind::lyric, "Here we stand tonight", 4000));
    cues.push_back(text("l2", 6000, EventKind::lyric, "Every light is burning", 2000));
    cues.push_back(text("l3", 8000, EventKind::lyric, "Sing it out loud", 4000));
    cues.push_back(midi("m-pc", 2000, EventKind::programChange, 5));
    cues.push_back(midi("m-cc1", 3000, EventKind::controlChange, 7, 90));
    cues.push_back(midi("m-cc2", 9250, EventKind::controlChange, 11, 64));
    for (int i = 0; i < 20; ++i) {
        const Ms at = 2000 + i * 500;
        const std::string n = std::to_string(10 + i);
        cues.push_back(midi("n" + n + "-on", at, EventKind::noteOn, 48 + i, 100));
        cues.push_back(midi("n" + n + "-off", at + 250, EventKind::noteOff, 48 + i, 0));
    }
    cues.push_back(Cue({.id = "backing",
                        .name = "Backing",
                        .timeMs = kBackingAtMs,
                        .kind = EventKind::backing,
                        .audioId = kBackingId,
                        .audioDurationMs = 4000,
                        .durationMs = 4000,
                        .laneId = "backing-1"}));
    return CueList(std::move(cues));
}

CueList encoreCues() {
    std::vector<Cue> cues;
    cues.push_back(text("e-s", 0, EventKind::section, "Encore", 8000));
    for (int i = 0; i < 4; ++i) {
        cues.push_back(midi("e" + std::to_string(i) + "-on", 1000 + i * 1000, EventKind::noteOn, 60 + i));
        cues.push_back(
            midi("e" + std::to_string(i) + "-off", 1500 + i * 1000, EventKind::noteOff, 60 + i, 0));
    }
    return CueList(std::move(cues));
}

// The messages a song sends as it plays to its end, in order, each with the song time it is due at: its MIDI
// cues in the order they fall due (time, then id), then the silence at the end (sustain off and all notes
// off on every channel; every note was ended by its own off).
struct Expected {
    Ms timeMs = 0;
    std::vector<std::uint8_t> bytes;
};
std::vector<Expected> expectedMessages(const CueList& cues, Ms endMs) {
    std::vector<Cue> midiCues;
    for (const Cue& cue : cues) {
        if (isMidi(cue.kind())) {
            midiCues.push_back(cue);
        }
    }
    std::sort(midiCues.begin(), midiCues.end(), [](const Cue& a, const Cue& b) {
        return a.timeMs() != b.timeMs() ? a.timeMs() < b.timeMs() : a.id() < b.id();
    });
    std::vector<Expected> expected;
    for (const Cue& cue : midiCues) {
        for (const MidiMessage& message : cue.midiMessages()) {
            expected.push_back({cue.timeMs(), message.bytes()});
        }
    }
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        expected.push_back({endMs, {static_cast<std::uint8_t>(0xB0 + channel), 64, 0}});
        expected.push_back({endMs, {static_cast<std::uint8_t>(0xB0 + channel), 123, 0}});
    }
    return expected;
}

// The accent colour of the live overlay: the current chord's card and the current lyric line wear it.
constexpr unsigned char kAccent[] = {245, 165, 36};

// The smallest area holding every pixel of exactly the accent colour within the rows [top, bottom) of a
// window image, widened by `margin` (narrowed when it is negative); none when there is none.
std::optional<WindowArea> accentArea(const std::vector<unsigned char>& rgb, int top, int bottom, int margin) {
    int left = ProgramSession::kWindowWidth, right = -1, first = bottom, last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < ProgramSession::kWindowWidth; ++x) {
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * ProgramSession::kWindowWidth + x);
            if (at + 2 < rgb.size() &&
                std::equal(kAccent, kAccent + 3, rgb.begin() + static_cast<std::ptrdiff_t>(at))) {
                left = std::min(left, x);
                right = std::max(right, x);
                first = std::min(first, y);
                last = std::max(last, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    const int x = std::max(0, left - margin), y = std::max(0, first - margin);
    return WindowArea{x, y, std::min(ProgramSession::kWindowWidth, right + margin + 1) - x,
                      std::min(ProgramSession::kWindowHeight, last + margin + 1) - y};
}

// What tesseract reads on one line of the area of a screenshot, made dark on white first (`darkText`: the
// text is darker than its ground).
std::string readLine(const std::filesystem::path& shot, const WindowArea& area, bool darkText,
                     const std::filesystem::path& scratch) {
    std::vector<std::string> convert = {"convert",
                                        shot.string(),
                                        "-crop",
                                        std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                                            std::to_string(area.x) + "+" + std::to_string(area.y),
                                        "+repage",
                                        "-colorspace",
                                        "gray",
                                        "-threshold",
                                        "40%"};
    if (!darkText) {
        convert.push_back("-negate");
    }
    for (const char* step : {"-resize", "300%", "-bordercolor", "white", "-border", "20"}) {
        convert.push_back(step);
    }
    convert.push_back(scratch.string());
    if (runCommand(convert).status != 0) {
        return "(the area could not be cut out)";
    }
    std::string text = runCommand({"tesseract", scratch.string(), "-", "--psm", "7"}).output;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02x ", byte);
        text += part;
    }
    return text;
}

class Show : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        peer = JackPeer::start(failure);
        ASSERT_TRUE(peer) << "a JACK server on its dummy driver could not be started: " << failure;
        ASSERT_NO_THROW(
            session = std::make_unique<ProgramSession>(
                folder, test_support::SessionTools{VENSARA_CLOSE_REQUEST, VENSARA_SCREEN_PIXELS}));
        ASSERT_NO_FATAL_FAILURE(makeLibrary());
    }

    void TearDown() override {
        if (HasFailure() && session) {
            session->screenshot(std::filesystem::path(VENSARA_SCREENSHOT_FOLDER) / "show_failure.png");
            std::printf("--- the program's output:\n%s\n", session->log().c_str());
        }
        session.reset();
        peer.reset();
        std::filesystem::remove_all(folder);
    }

    // One collection of two songs and the routes that put the click on the left and the backing on the right
    // of the main output, made through the program's own store in the folders the program will use.
    void makeLibrary() {
        LibraryStore store = LibraryStore::open();
        const std::string collection = store.createSetlist("Friday Show");
        Song opening = store.createSong(collection, "Opening Number");
        opening = opening.copyWith(
            {.chosenDuration = kOpeningMs, .metronome = true, .metronomeVolume = 1.0, .cues = openingCues()});
        store.saveSong(opening);
        Song encore = store.createSong(collection, "Encore");
        encore = encore.copyWith({.chosenDuration = 8000, .bpm = 100, .cues = encoreCues()});
        store.saveSong(encore);
        store.setSetting("route.metronome", AudioRoute{"", 0, 1}.encode());
        store.setSetting("route.backing", AudioRoute{"", 1, 1}.encode());
        openingId = opening.id;
        encoreId = encore.id;
        database = store.file();
        store.close();
        test_support::writeWav(AudioStore().file(kBackingId).replace_extension(".bin"),
                               test_support::countingClip(kBackingFrames), 2);
    }

    CommandResult query(const std::string& sql) const {
        return runCommand({"sqlite3", "-readonly", "-cmd", ".timeout 2000", database.string(), sql});
    }
    std::string cueRows(const std::string& songId) const {
        return query("select id, time_ms, data from cues where song_id = '" + songId + "' order by id")
            .output;
    }

    // The kinds of the cue rows in `after` that are not in `before` (rows as `cueRows` gives them), or what
    // went missing.
    static std::string addedRows(const std::string& before, const std::string& after) {
        const auto lines = [](const std::string& rows) {
            std::vector<std::string> found;
            std::istringstream in(rows);
            for (std::string line; std::getline(in, line);) {
                found.push_back(line);
            }
            std::sort(found.begin(), found.end());
            return found;
        };
        const std::vector<std::string> was = lines(before), is = lines(after);
        std::vector<std::string> gone, added;
        std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(gone));
        std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(added));
        if (!gone.empty()) {
            return "missing: " + gone.front();
        }
        std::string kinds;
        for (const std::string& row : added) {
            const std::size_t at = row.find("\"kind\":\"");
            kinds += (kinds.empty() ? "" : " ") +
                     (at == std::string::npos ? row : row.substr(at + 8, row.find('"', at + 8) - at - 8));
        }
        return kinds;
    }

    void start() {
        std::string failure;
        ASSERT_TRUE(session->start(VENSARA_PROGRAM, failure)) << failure;
        // The library shows its collection once the grid is laid out.
        std::this_thread::sleep_for(1s);
    }

    void shot(const std::string& name) const {
        session->screenshot(std::filesystem::path(VENSARA_SCREENSHOT_FOLDER) / ("show_" + name + ".png"));
    }

    void openFirstSong() {
        ASSERT_TRUE(session->clickAndWait(kFirstTile)) << "the collection's tile opened nothing";
        shot("1_songs");
        ASSERT_TRUE(session->clickAndWait(kFirstSong)) << "the song's row opened nothing";
    }

    // Chooses the receiver as the MIDI output in the page's settings, and connects the receiver's audio
    // inputs to the program's main output.
    void chooseReceiver() {
        ASSERT_TRUE(session->clickAndWait(kPageSettings)) << "the settings did not open";
        ASSERT_TRUE(session->clickAndWait(kAudioMidiTab)) << "the Audio/MIDI page did not show";
        ASSERT_TRUE(session->clickAndWait(kMidiOutputField)) << "the MIDI output's list did not open";
        shot("2_midi_outputs");
        ASSERT_TRUE(session->clickAndWait(kFirstPortItem)) << "the receiver could not be chosen";
        ASSERT_TRUE(peer->waitUntilConnected(10s)) << "the program never connected to the receiver";
        ASSERT_TRUE(session->clickAndWait(kSettingsDone)) << "the settings did not close";

        std::string failure;
        const bool connected = waitUntil(
            [&] { return peer->connectAudio("miniaudio:playback0", "miniaudio:playback1", failure); }, 10s);
        ASSERT_TRUE(connected) << failure;
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vensara-show-test-" + std::to_string(getpid()));
    std::unique_ptr<JackPeer> peer;
    std::unique_ptr<ProgramSession> session;
    std::filesystem::path database;
    std::string openingId;
    std::string encoreId;
};

// From Play in live mode to the song's end: every message in order and on time against the heard audio,
// the click and the backing track on their frames, the live overlay at a known moment; then the next song, a
// little of it played, one edit kept and one undone, and a close that leaves exactly those edits.
TEST_F(Show, TheSetPlaysOnTimeAndKeepsExactlyItsEdits) {
    const std::string openingBefore = cueRows(openingId);
    const std::string encoreBefore = cueRows(encoreId);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openFirstSong());
    ASSERT_NO_FATAL_FAILURE(chooseReceiver());

    const std::vector<Expected> expected = expectedMessages(openingCues(), kOpeningMs);
    peer->recordAudio(static_cast<std::size_t>(kOpeningMs + 10'000) * kFramesPerMs);
    session->key("ctrl+Return");
    std::this_thread::sleep_for(500ms);
    session->key("space");
    // The overlay at a moment the receiver tells: the note of 7 s has arrived, and the chord "Am" and the
    // line "Every light is burning" hold from 6 s to 8 s.
    const auto sevenSeconds =
        std::find_if(expected.begin(), expected.end(), [](const Expected& e) { return e.timeMs == 7000; });
    ASSERT_TRUE(peer->waitForMessages(static_cast<std::size_t>(sevenSeconds - expected.begin()) + 1, 20s))
        << "the song did not reach 7 s";
    const std::filesystem::path overlay =
        std::filesystem::path(VENSARA_SCREENSHOT_FOLDER) / "show_3_live_overlay.png";
    session->screenshot(overlay);
    ASSERT_TRUE(peer->waitForMessages(expected.size(), 20s)) << "not every message arrived";
    const ReceivedAudio audio = peer->receivedAudio();
    const std::vector<ReceivedMessage> received = peer->received();

    // The current chord's card stands in the row of chords at the top, the current line in the column of
    // lyrics below the sections. The reader takes the minor's small "m" for nothing; no other chord of the
    // song begins with an A.
    const std::vector<unsigned char> shown = test_support::imageRgb(overlay);
    // The card's inside only: its rounded corners would read as letters.
    const std::optional<WindowArea> chord = accentArea(shown, 0, 110, -10);
    const std::optional<WindowArea> line = accentArea(shown, 200, 660, 12);
    ASSERT_TRUE(chord && line) << "the overlay shows no current chord or no current line";
    EXPECT_EQ(readLine(overlay, *chord, true, folder / "chord.png"), "A");
    EXPECT_EQ(readLine(overlay, *line, false, folder / "line.png"), "Every light is burning");

    // The song's first click is the count-in's first beat, heard at the song's time 0.
    const std::vector<std::int64_t> clicks = test_support::clickFrames(audio, 0);
    ASSERT_FALSE(clicks.empty()) << "no click was heard";
    const std::int64_t songStart = clicks.front();
    const std::vector<Ms> beats = TempoMap::of(120, 4, 4, openingCues(), kOpeningMs)->beats();
    std::string offGrid;
    std::size_t beat = 0;
    for (const std::int64_t click : clicks) {
        while (beat < beats.size() && songStart + beats[beat] * kFramesPerMs < click - kPeriod) {
            ++beat;
        }
        if (beat == beats.size() || std::llabs(click - songStart - beats[beat] * kFramesPerMs) > 1) {
            offGrid += " " + std::to_string(click - songStart);
        }
    }
    // The count-in's cymbal rings on into the next beat, so its beats after the first show as a new hit, not
    // after a silence: louder just after the beat than just before it. Every later beat has its click.
    const auto peak = [&](std::int64_t from, std::int64_t to) {
        float loudest = 0;
        for (std::int64_t frame = std::max<std::int64_t>(from, 0);
             frame < to && static_cast<std::size_t>(frame) < audio.samples.size() / 2; ++frame) {
            loudest = std::max(loudest, std::fabs(audio.samples[2 * static_cast<std::size_t>(frame)]));
        }
        return loudest;
    };
    std::string unheard;
    for (const Ms at : beats) {
        const std::int64_t frame = songStart + at * kFramesPerMs;
        const bool heard = at > 0 && at < 2000
                               ? peak(frame, frame + 10 * kFramesPerMs) >
                                     1.5f * peak(frame - 12 * kFramesPerMs, frame - 2 * kFramesPerMs)
                               : std::any_of(clicks.begin(), clicks.end(), [&](std::int64_t click) {
                                     return std::llabs(click - frame) <= 1;
                                 });
        if (!heard) {
            unheard += " " + std::to_string(at);
        }
    }
    std::printf(
        "Click: %zu beats; onsets off the song's beats by more than a frame:%s; beats not heard (ms):%s\n",
        beats.size(), offGrid.empty() ? " none" : offGrid.c_str(),
        unheard.empty() ? " none" : unheard.c_str());
    EXPECT_EQ(offGrid, "") << "click onsets (frames after the first) off the song's beats";
    EXPECT_EQ(unheard, "") << "beats (ms) without their click";

    std::int64_t backingStart = -1;
    for (std::size_t frame = 0; frame < audio.samples.size() / 2; ++frame) {
        if (audio.samples[2 * frame + 1] > 0.9f) {
            backingStart = static_cast<std::int64_t>(frame);
            break;
        }
    }
    ASSERT_GE(backingStart, 0) << "the backing track was never heard";
    std::printf("Backing track: first sample %lld frames after the first click, its time gives %lld\n",
                static_cast<long long>(backingStart - songStart),
                static_cast<long long>(kBackingAtMs * kFramesPerMs));
    EXPECT_NEAR(static_cast<double>(backingStart - songStart),
                static_cast<double>(kBackingAtMs * kFramesPerMs), 1.0)
        << "the backing track's first sample";

    ASSERT_EQ(received.size(), expected.size());
    std::vector<std::int64_t> lateness;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(hex(received[i].bytes), hex(expected[i].bytes)) << "message " << i;
        const std::int64_t frame = framesBetween(audio.firstFrame, received[i].at.frame);
        lateness.push_back(frame - songStart - expected[i].timeMs * kFramesPerMs);
    }
    const test_support::Spread spread = test_support::spreadOf([&] {
        std::vector<double> ms;
        for (const std::int64_t frames : lateness) {
            ms.push_back(test_support::framesToMs(static_cast<double>(frames)));
        }
        return ms;
    }());
    std::printf(
        "MIDI lateness against the heard song, %zu messages: min %.3f, p50 %.3f, p99 %.3f, max %.3f ms "
        "(period %.3f ms); late cycles %zu, cycles that did not follow on %zu\n",
        lateness.size(), spread.min, spread.p50, spread.p99, spread.max, test_support::framesToMs(kPeriod),
        peer->lateCycles(), audio.frameJumps);
    RecordProperty("midi_lateness", test_support::describeOffsets(lateness));
    // A message reaches the receiver at the start of the cycle that carries it, while its ideal frame may lie
    // anywhere in that cycle: early is a cycle before.
    EXPECT_GT(*std::min_element(lateness.begin(), lateness.end()), -kPeriod) << "a message came early";
    // Lateness as a whole, and no message held up: the tail's figures are the show-sync benchmark's, as a
    // machine's own hiccups put single messages 13 ms late here while the server's cycles came late.
    EXPECT_LE(spread.p50, 6.0 + test_support::framesToMs(kPeriod));
    EXPECT_LE(spread.max, 30.0);

    // The next song: a little of it played; a marker added, then a second one that is undone.
    session->key("Escape");
    ASSERT_TRUE(session->clickAndWait(kNextSong)) << "the next song did not open";
    shot("4_encore");
    for (const bool undone : {false, true}) {
        session->key("space");
        std::this_thread::sleep_for(1500ms);
        session->key("space");
        std::this_thread::sleep_for(300ms);
        const std::string undo = session->pixels(kUndoButton);
        const std::string redo = session->pixels(kRedoButton);
        session->key("m");
        if (undone) {
            std::this_thread::sleep_for(500ms);
            session->key("ctrl+z");
            ASSERT_TRUE(session->waitForChange(redo, kRedoButton)) << "the second marker was not undone";
        } else {
            ASSERT_TRUE(session->waitForChange(undo, kUndoButton)) << "the marker was not added";
        }
    }
    shot("5_encore_edited");
    EXPECT_EQ(session->close(), 0) << "the program did not end cleanly";

    EXPECT_EQ(query("pragma integrity_check").output, "ok\n");
    EXPECT_EQ(cueRows(openingId), openingBefore) << "the song that was only played changed";
    EXPECT_EQ(addedRows(encoreBefore, cueRows(encoreId)), "note")
        << "what the library holds of the next song";
}

// A kill (SIGKILL) right after an edit made while the song plays: the edit is in the library, which opens
// again as before.
TEST_F(Show, AnEditMadeWhilePlayingOutlivesAKill) {
    const std::string openingBefore = cueRows(openingId);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(session->clickAndWait(kFirstTile)) << "the collection's tile opened nothing";
    const std::string songs = session->pixels();
    ASSERT_TRUE(session->clickAndWait(kFirstSong)) << "the song's row opened nothing";
    session->key("space");
    std::this_thread::sleep_for(1500ms);
    const std::string undo = session->pixels(kUndoButton);
    session->key("m");
    // Killed as soon as the edit shows.
    ASSERT_TRUE(session->waitForChange(undo, kUndoButton)) << "the marker was not added";
    session->kill();

    EXPECT_EQ(query("pragma integrity_check").output, "ok\n");
    EXPECT_EQ(addedRows(openingBefore, cueRows(openingId)), "note") << "what the library holds of the song";
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(session->clickAndWait(kFirstTile)) << "the collection's tile opened nothing after the kill";
    EXPECT_EQ(session->pixels(), songs) << "the library does not show as it did before the kill";
    shot("6_after_kill");
    EXPECT_EQ(session->close(), 0) << "the program did not end cleanly after the kill";
}

} // namespace
} // namespace vensara
