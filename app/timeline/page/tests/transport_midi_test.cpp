/*
 * Runs a transport against a MIDI output whose system layer is faked, and checks the packed short
 * messages that reach that fake. Cues pass from the transport through the link to the output,
 * whose own thread sends them, so tests advance a manual clock for the transport and then wait in
 * real time for the words to arrive. An output must be selected before a transport is made. The
 * fake keeps its words for the whole test, so counts and indexes run from the test's start.
 */
#include "fake_midi_system.h"
#include "midi_output.h"
#include "midi_output_link.h"
#include "run_until.h"
#include "transport_fixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::cueOf;
using test_support::FakeMidi;
using test_support::midiCue;
using test_support::runUntil;
using Lines = std::vector<std::string>;

// Packs a message as midiOutShortMsg takes it, status in the lowest byte: word(0x90, 60, 100)
// gives 0x643C90.
std::uint32_t word(std::uint8_t status, std::uint8_t number, std::uint8_t value) {
    return static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(number) << 8 |
           static_cast<std::uint32_t>(value) << 16;
}

// The device is taken by value so that the coroutine's frame holds its own copy across the wait.
// The output and the flag are not copied and must outlive the wait; the flag is set only once
// selection has completed without throwing.
QCoro::Task<> selectInto(MidiOutput& midi, MidiEndpointInfo device, bool* done) {
    QCoro::Task<> selecting = midi.select(device);
    co_await selecting;
    *done = true;
}

class TransportMidi : public test_support::TransportFixture {
protected:
    void SetUp() override {
        fake->setOutputs({{"Synth"}});
        midi = std::make_unique<MidiOutput>(fake->factory(), MidiWorkerTimeouts{});
        bool selected = false;
        selectInto(*midi, MidiEndpointInfo{"0", "Synth"}, &selected);
        ASSERT_TRUE(runUntil([&] { return selected; }, 5s));
        link = std::make_unique<MidiOutputLink>(*midi);
    }

    void TearDown() override {
        TransportFixture::TearDown();
        midi.reset();
        EXPECT_TRUE(fake->waitUntilDestroyed(5s));
    }

    // The count is a total since the test began and a minimum: the result holds every word so far,
    // so comparing all of it also catches extra ones.
    std::vector<std::uint32_t> wordsOnceThere(std::size_t count) {
        EXPECT_TRUE(runUntil([&] { return fake->words().size() >= count; }, 5s));
        return fake->words();
    }

    // QCoreApplication keeps references to these arguments, so they are declared before it and
    // destroyed after it.
    int m_argc = 1;
    char m_name[15] = "transport_midi";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::shared_ptr<FakeMidi> fake = std::make_shared<FakeMidi>();
    std::unique_ptr<MidiOutput> midi;
    std::unique_ptr<MidiOutputLink> link;
};

TEST_F(TransportMidi, DueCuesSendTheirMessagesInOrderAndPauseSilencesThem) {
    fields.cues = {
        midiCue("pad", 10, {{EventKind::noteOn, 1, 60, 100}, {EventKind::controlChange, 2, 7, 90}}),
        cueOf(EventKind::chord, "C", 10), midiCue("lead", 1000, {{EventKind::noteOn, 3, 64, 80}})};
    makeTransport(link.get());
    play();
    EXPECT_EQ(status(), "Playing");
    advance(10);
    // Cue channels count from 1 and status bytes from 0, so the controller on channel 2 becomes
    // 0xB1.
    const std::vector<std::uint32_t> played{word(0x90, 60, 100), word(0xB1, 7, 90)};
    EXPECT_EQ(wordsOnceThere(2), played);
    EXPECT_EQ(cueLines(), (Lines{"MIDI  00:00.010  C · Chord", "MIDI  00:00.010  pad · Note On"}));

    transport->pause();
    // The held note first, then sustain and all notes off on each channel.
    const std::vector<std::uint32_t> words = wordsOnceThere(2 + 1 + 32);
    // Indexes 0 and 1 are the played words. The 32 after the note-off are two controllers on 16
    // channels, ending at index 34 with 0xBF.
    EXPECT_EQ(words[2], word(0x80, 60, 0));
    EXPECT_EQ(words[3], word(0xB0, 64, 0));
    EXPECT_EQ(words.back(), word(0xBF, 123, 0));
}

TEST_F(TransportMidi, AMessageThatCannotBeBuiltSkipsTheRestOfItsCueOnly) {
    fields.cues = {
        midiCue(
            "broken", 10,
            {{EventKind::noteOn, 1, 60, 100}, {EventKind::tempo, 1, 1, 1}, {EventKind::noteOn, 1, 62, 100}}),
        midiCue("next", 10, {{EventKind::programChange, 1, 5, 0}})};
    makeTransport(link.get());
    play();
    advance(10);
    // The tempo event stops its cue after note 60, so note 62 is not sent, yet the next cue still
    // goes out. A program change has one data byte, giving 0x05C0.
    EXPECT_EQ(wordsOnceThere(2), (std::vector<std::uint32_t>{word(0x90, 60, 100), 0xC0 | 5u << 8}));
    EXPECT_EQ(status(), "Could not send broken: Bad state: Not MIDI");
    EXPECT_EQ(console(),
              (Lines{"MIDI  00:00.010  next · Note On", "MIDI  00:00.010  broken · Note On",
                     "[00:00.005] Could not send broken: Bad state: Not MIDI", "[00:00.000] Playing"}));
    EXPECT_TRUE(transport->playing());
}

// Handed over ahead, a cue goes out at its time by the MIDI output's thread, with no tick at that time; a
// pause takes back what has not gone out.
TEST_F(TransportMidi, CuesHandedOverAheadGoOutAtTheirTimeUnlessAPauseTakesThemBack) {
    const struct {
        Ms cueMs;
        bool pause;
    } cases[] = {{400, false}, {2000, true}};
    // On the stopwatch, without an engine: following what is heard, nothing is handed over ahead.
    engine.isReady = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cueMs);
        // Words from the earlier case remain, so this case's first word is at this index: 0 at
        // first, then 34 after a note, its note-off and 32 controllers.
        const std::size_t before = fake->words().size();
        fields.positionMs = 0;
        fields.lengthMs = 5000;
        fields.cues = {midiCue("lead", c.cueMs, {{EventKind::noteOn, 1, 64, 80}})};
        makeTransport(link.get());
        const auto due = clock->monotonicNow() + std::chrono::milliseconds(c.cueMs);
        play();
        // The last tick before the cue's time; the manual clock stands still from here on.
        advance(c.cueMs - 10);
        if (c.pause) {
            transport->pause();
            // Waiting past the due time gives a note that was not taken back the chance to show up
            // as a 34th new word.
            ASSERT_TRUE(runUntil([&] { return FakeMidi::Clock::now() > due + 100ms; }, 5s));
            // Only the silencing, which releases the note taken back too.
            const std::vector<std::uint32_t> words = wordsOnceThere(before + 1 + 32);
            EXPECT_EQ(words.size(), before + 1 + 32);
            EXPECT_EQ(words[before], word(0x80, 64, 0));
            EXPECT_EQ(std::count(words.begin() + static_cast<std::ptrdiff_t>(before), words.end(),
                                 word(0x90, 64, 80)),
                      0);
        } else {
            const std::uint32_t note = word(0x90, 64, 80);
            ASSERT_EQ(wordsOnceThere(before + 1).at(before), note);
            const std::vector<FakeMidi::Call> calls = fake->calls();
            // Words carry no times, so the send time comes from the call log, searched from the
            // end for the newest match.
            const auto sent = std::find_if(calls.rbegin(), calls.rend(), [&](const FakeMidi::Call& call) {
                return call.function == "midiOutShortMsg" && call.argument == note;
            });
            ASSERT_NE(sent, calls.rend());
            // Only a lower bound is checked, since thread scheduling may delay the send.
            EXPECT_GE(sent->at, due);
            transport->pause();
            // Its note-off and the controllers, before the next case counts.
            wordsOnceThere(before + 1 + 1 + 32);
        }
        transport.reset();
    }
}

} // namespace
} // namespace vensara
