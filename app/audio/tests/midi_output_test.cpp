/*
 * Drives MidiOutput against a fake MIDI system and checks both what its calls report and which
 * words and function calls reach that system. The fixture builds the service on the fake's
 * factory; its helpers run the event loop until a task has finished or enough has been recorded,
 * then return plain values to compare. Messages are packed into 32-bit words to match the fake's
 * record. That record keeps growing through a test, so expected counts and offsets include what
 * earlier steps sent, and a silence adds 32 controller words to its note-offs.
 */
#include "fake_midi_system.h"
#include "midi_output.h"
#include "run_until.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::FakeMidi;
using test_support::runUntil;
using Bytes = std::vector<std::uint8_t>;

// Reports through pointers because its caller does not await it: value, failure and done must stay
// valid until done is set. Setting done last, after success or a VensaraError, means the other two
// can be read once it is true. Any other exception leaves it false. A void task has no result, so
// bool merely gives the pointer an object type and value stays untouched.
template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::conditional_t<std::is_void_v<T>, bool, T>* value,
                        std::string* failure, bool* done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            *value = co_await std::move(task);
        }
    } catch (const VensaraError& error) {
        *failure = error.textForm();
    }
    *done = true;
}

// The first byte goes lowest: {0x90, 60, 100} gives 0x643C90. Four bytes are the limit, as a fifth
// would be shifted by 32, which is undefined for a 32-bit value.
std::uint32_t word(const Bytes& bytes) {
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        packed |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return packed;
}

// What a silence sends after the note-offs: sustain and all notes off at 0, channel by channel.
std::vector<std::uint32_t> controllersOff() {
    std::vector<std::uint32_t> words;
    // Two words for each of 16 channels give the 32 that the tests add to their counts. The casts
    // are needed because 0xB0 + channel is an int, which a braced list of bytes refuses to narrow.
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        words.push_back(word({static_cast<std::uint8_t>(0xB0 + channel), 64, 0}));
        words.push_back(word({static_cast<std::uint8_t>(0xB0 + channel), 123, 0}));
    }
    return words;
}

class MidiOutputService : public ::testing::Test {
protected:
    void SetUp() override {
        // The port that cannot be described sits in the middle to show that ids are the system's
        // port numbers, not positions in the filtered list: Synth C must come back as "2", not
        // "1".
        fake->setOutputs({{"Synth A"}, {"Broken", false}, {"Synth C"}});
        fake->setInputs({{"Keys"}});
        midi = std::make_unique<MidiOutput>(fake->factory(), MidiWorkerTimeouts{});
    }

    void TearDown() override {
        // The service has to go before the wait, since it owns the worker that keeps the system
        // alive. A system is made only when a request needs one, so some tests have none to wait
        // for.
        midi.reset();
        if (fake->systemsMade() > 0) {
            EXPECT_TRUE(fake->waitUntilDestroyed(5s));
        }
    }

    // The task's failure as its text form, or "" when it succeeded.
    template <typename T>
    std::string finish(QCoro::Task<T> task, std::conditional_t<std::is_void_v<T>, bool, T>* value = nullptr) {
        std::conditional_t<std::is_void_v<T>, bool, T> ignored{};
        std::string failure;
        bool done = false;
        // The returned task is dropped and the coroutine reports through the locals above, whether
        // it finishes within this call or later in the loop.
        awaitInto(std::move(task), value ? value : &ignored, &failure, &done);
        EXPECT_TRUE(runUntil([&] { return done; }));
        return failure;
    }

    // A failed ASSERT returns from this helper only; the calling test carries on.
    void select(const MidiEndpointInfo& device) { ASSERT_EQ(finish(midi->select(device)), ""); }

    // The words that reached the system, once there are as many as expected.
    std::vector<std::uint32_t> wordsOnceThere(std::size_t count) {
        // Waits for at least count but returns everything recorded, so comparing the whole list
        // also catches surplus words that are already there.
        EXPECT_TRUE(runUntil([&] { return fake->words().size() >= count; }));
        return fake->words();
    }

    std::vector<std::string> functionsOnceThere(std::size_t count) {
        EXPECT_TRUE(runUntil([&] { return fake->calls().size() >= count; }));
        std::vector<std::string> names;
        for (const FakeMidi::Call& call : fake->calls()) {
            names.push_back(call.function);
        }
        return names;
    }

    int m_argc = 1;
    // QCoreApplication refers to argc and argv for as long as it lives, so they are members
    // declared before it. The 17 characters are the 16 of the name and its terminator.
    char m_name[17] = "midi_output_test";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::shared_ptr<FakeMidi> fake = std::make_shared<FakeMidi>();
    std::unique_ptr<MidiOutput> midi;
    const MidiEndpointInfo synthA{"0", "Synth A"};
};

TEST_F(MidiOutputService, ListsPortsAsEndpoints) {
    std::vector<MidiEndpointInfo> devices;
    std::vector<MidiEndpointInfo> inputs;
    ASSERT_EQ(finish(midi->devices(), &devices), "");
    ASSERT_EQ(finish(midi->inputs(), &inputs), "");
    EXPECT_EQ(devices, (std::vector<MidiEndpointInfo>{{"0", "Synth A"}, {"2", "Synth C"}}));
    EXPECT_EQ(inputs, (std::vector<MidiEndpointInfo>{{"0", "Keys"}}));
}

TEST_F(MidiOutputService, RefusedSelectionLeavesNothingSelected) {
    fake->setOpenResult(4);
    EXPECT_EQ(finish(midi->select(synthA)), "Bad state: MIDI output error 4");
    EXPECT_EQ(midi->selectedDevice(), std::nullopt);
    // The refusal is thrown by send itself, not delivered through a task. ADD_FAILURE catches the
    // case where send simply returns.
    try {
        midi->send(Bytes{0x90, 60, 100});
        ADD_FAILURE() << "a send without an output went through";
    } catch (const StateError& error) {
        EXPECT_EQ(error.textForm(), "Bad state: Select a MIDI output.");
    }
    EXPECT_TRUE(fake->words().empty());
}

TEST_F(MidiOutputService, SendsGoOutInOrderOnceSelected) {
    select(synthA);
    EXPECT_EQ(midi->selectedDevice(), synthA);
    midi->send(Bytes{0xC1, 5});
    midi->send(Bytes{0x90, 60, 100});
    EXPECT_EQ(wordsOnceThere(2), (std::vector<std::uint32_t>{0x0005C1, 0x643C90}));
}

TEST_F(MidiOutputService, SilenceReleasesTheNotesThatAreHeld) {
    struct Case {
        const char* what;
        std::vector<Bytes> sent;
        std::vector<Bytes> released;
    };
    // Striking 0x91 64 again does not move it behind 0x90 60. A note-off with status 0x80 leaves
    // the note begun with 0x9F held, so its release carries 0x8F.
    const std::vector<Case> cases = {
        {"a note-on is held", {{0x90, 60, 100}}, {{0x80, 60, 0}}},
        {"a second note-on keeps one entry", {{0x90, 60, 100}, {0x90, 60, 80}}, {{0x80, 60, 0}}},
        {"velocity 0 ends a note", {{0x90, 60, 100}, {0x90, 60, 0}}, {}},
        {"a note-off ends a note", {{0x90, 60, 100}, {0x80, 60, 64}}, {}},
        {"in the order they began",
         {{0x91, 64, 1}, {0x90, 60, 1}, {0x91, 64, 2}},
         {{0x81, 64, 0}, {0x80, 60, 0}}},
        {"the channel counts", {{0x9F, 60, 100}, {0x80, 60, 0}}, {{0x8F, 60, 0}}},
        {"other messages hold nothing", {{0xC0, 60}, {0xB0, 60, 100}, {0xA0, 60, 100}}, {}},
    };
    select(synthA);
    // Words recorded before the current case, as all cases share one open port. The first case
    // sends 1, waits for 1 + 1 + 32 = 34 and finds its note-off at index 1; the second starts at
    // 34, sends 2 and finds its note-off at index 36.
    std::size_t count = 0;
    for (const Case& c : cases) {
        for (const Bytes& message : c.sent) {
            midi->send(message);
        }
        midi->silence();
        count += c.sent.size();
        const std::vector<std::uint32_t> words = wordsOnceThere(count + c.released.size() + 32);
        std::vector<std::uint32_t> expected;
        for (const Bytes& noteOff : c.released) {
            expected.push_back(word(noteOff));
        }
        const auto firstReleased = words.begin() + static_cast<std::ptrdiff_t>(count);
        EXPECT_EQ(std::vector<std::uint32_t>(firstReleased,
                                             firstReleased + static_cast<std::ptrdiff_t>(c.released.size())),
                  expected)
            << c.what;
        count += c.released.size() + 32;
    }
}

TEST_F(MidiOutputService, SilenceSendsNoteOffsThenControllersOnEveryChannel) {
    select(synthA);
    midi->send(Bytes{0x90, 60, 100});
    midi->send(Bytes{0x93, 67, 90});
    midi->silence();
    std::vector<std::uint32_t> expected = {word({0x90, 60, 100}), word({0x93, 67, 90}), word({0x80, 60, 0}),
                                           word({0x83, 67, 0})};
    const std::vector<std::uint32_t> controllers = controllersOff();
    expected.insert(expected.end(), controllers.begin(), controllers.end());
    // Two note-ons, two note-offs and 32 controller words make 36; the second silence adds only
    // 32, hence 68 below.
    EXPECT_EQ(wordsOnceThere(36), expected);

    // The notes are forgotten: the next silence has no note-off.
    midi->silence();
    const std::vector<std::uint32_t> words = wordsOnceThere(68);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin() + 36, words.end()), controllers);
}

TEST_F(MidiOutputService, SilenceWithoutAnOutputSendsNothing) {
    midi->silence();
    // Gives anything the silence might have queued a turn before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(fake->systemsMade(), 0);
}

TEST_F(MidiOutputService, SelectingNoneSilencesThenResetsAndClosesThePort) {
    select(synthA);
    midi->send(Bytes{0x90, 60, 100});
    ASSERT_EQ(finish(midi->select(std::nullopt)), "");
    EXPECT_EQ(midi->selectedDevice(), std::nullopt);
    // In order: make and open, the note-on, its note-off, the controller words, then reset and
    // close. The fake's words hold short messages only, so the note-off is at index 1 there.
    const std::vector<std::string> calls = functionsOnceThere(2 + 1 + 1 + 32 + 2);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"midiOutShortMsg", "midiOutReset", "midiOutClose"}));
    EXPECT_EQ(fake->words()[1], word({0x80, 60, 0}));
}

TEST_F(MidiOutputService, ClearingTheSelectionResetsAndClosesThePort) {
    select(synthA);
    midi->send(Bytes{0x90, 60, 100});
    midi->clearSelectedDevice();
    EXPECT_EQ(midi->selectedDevice(), std::nullopt);
    // The port may be gone: no note-off is sent to it, the reset turns off what still sounds.
    EXPECT_EQ(functionsOnceThere(5), (std::vector<std::string>{"make", "midiOutOpen", "midiOutShortMsg",
                                                               "midiOutReset", "midiOutClose"}));

    // Clearing also forgot the held note: after the one earlier note-on, this silence brings just
    // the controller words, 33 in all.
    select(synthA);
    midi->silence();
    const std::vector<std::uint32_t> words = wordsOnceThere(33);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin() + 1, words.end()), controllersOff());
}

TEST_F(MidiOutputService, FailedSendReachesOnErrorOnly) {
    select(synthA);
    fake->setSendResult(68);
    std::vector<std::string> errors;
    midi->setOnError(std::make_shared<const std::function<void(const std::string&)>>(
        [&](const std::string& text) { errors.push_back(text); }));
    // This returns normally; the failure arrives later, while the loop runs.
    midi->send(Bytes{0x90, 60, 100});
    ASSERT_TRUE(runUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<std::string>{"Bad state: MIDI send error 68"});

    // The note counts as held whatever became of it, so a silence still releases it.
    fake->setSendResult(kMidiOk);
    // The callback refers to the local errors, while the service lives on until TearDown, so it is
    // removed before the test ends.
    midi->setOnError(nullptr);
    midi->silence();
    // The fake records a word even when it answers with an error, so the failed note-on is at
    // index 0 and the total is 1 + 1 + 32.
    EXPECT_EQ(wordsOnceThere(34)[1], word({0x80, 60, 0}));
}

TEST_F(MidiOutputService, DisposeSilencesBeforeTheWorkerCloses) {
    select(synthA);
    midi->send(Bytes{0x90, 60, 100});
    ASSERT_EQ(finish(midi->dispose()), "");
    EXPECT_TRUE(fake->waitUntilDestroyed(1s));
    const std::vector<std::string> calls = functionsOnceThere(2 + 1 + 1 + 32 + 2);
    // An exact count is possible here because the system is already destroyed and can receive no
    // further call.
    EXPECT_EQ(calls.size(), 2u + 1 + 1 + 32 + 2);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"midiOutReset", "midiOutClose"}));
    EXPECT_EQ(fake->words()[1], word({0x80, 60, 0}));

    std::vector<MidiEndpointInfo> devices;
    EXPECT_EQ(finish(midi->devices(), &devices), "Bad state: MIDI worker closed");
}

// What is taken back before it went out never goes out; a note whose note-off was taken back still sounds, so
// silencing releases it (after the notes held meanwhile), as it does a note whose note-on was taken back.
TEST_F(MidiOutputService, WithdrawnSendsStayOutAndANoteWhoseNoteOffWasWithdrawnIsReleased) {
    select(synthA);
    // Far enough ahead that neither timed send falls due before it is withdrawn.
    const auto later = MidiOutput::Clock::now() + 10s;
    midi->send(Bytes{0x90, 60, 100});
    midi->sendAt(Bytes{0x80, 60, 0}, later);
    midi->sendAt(Bytes{0x91, 62, 90}, later);
    EXPECT_LT(midi->withdraw(MidiOutput::Clock::now()), later);
    midi->silence();

    // The order follows from the held notes changing when a send is queued, not when it goes out:
    // the timed note-off drops 60, the timed note-on adds 62, and withdrawing puts 60 back behind
    // it. With the controller words that makes 35.
    std::vector<std::uint32_t> expected{word({0x90, 60, 100}), word({0x81, 62, 0}), word({0x80, 60, 0})};
    const std::vector<std::uint32_t> off = controllersOff();
    expected.insert(expected.end(), off.begin(), off.end());
    EXPECT_EQ(wordsOnceThere(expected.size()), expected);
}

} // namespace
} // namespace vensara
