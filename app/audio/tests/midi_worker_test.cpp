#include "fake_midi_system.h"
#include "test_loop.h"
#include "windows_midi_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::FakeMidi;
using test_support::TestLoop;
using Clock = std::chrono::steady_clock;

struct Answer {
    bool arrived = false;
    MidiOutcome outcome;
    Clock::time_point at;

    std::string failure() const { return outcome.failure ? failureText(outcome.failure) : "(no failure)"; }
};

class MidiWorker : public ::testing::Test {
protected:
    void SetUp() override { makeWorker({}); }

    void TearDown() override {
        worker.reset();
        fake->release();
        // Each thread that was let go ends once it is released; none may outlive the test.
        if (fake->systemsMade() > 0) {
            EXPECT_TRUE(fake->waitUntilDestroyed(5s));
        }
    }

    void makeWorker(MidiWorkerTimeouts timeouts) {
        worker = std::make_unique<WindowsMidiWorker>(loop, fake->factory(), timeouts);
    }

    std::shared_ptr<Answer> ask(std::string command, Json argument = nullptr,
                                std::optional<Clock::time_point> due = std::nullopt) {
        auto answer = std::make_shared<Answer>();
        worker->call(
            std::move(command), std::move(argument),
            [answer](MidiOutcome outcome) {
                answer->arrived = true;
                answer->outcome = std::move(outcome);
                answer->at = Clock::now();
            },
            due);
        return answer;
    }

    // Runs the loop until the answer is there; a failure reads as its text form.
    Json reply(std::string command, Json argument = nullptr) {
        const auto answer = ask(std::move(command), std::move(argument));
        EXPECT_TRUE(loop.runUntil([&] { return answer->arrived; }));
        return answer->outcome.failure ? Json(answer->failure()) : answer->outcome.reply;
    }

    std::string failure(std::string command, Json argument = nullptr) {
        const auto answer = ask(std::move(command), std::move(argument));
        EXPECT_TRUE(loop.runUntil([&] { return answer->arrived; }));
        return answer->failure();
    }

    bool dispose() {
        bool disposed = false;
        worker->dispose([&] { disposed = true; });
        return loop.runUntil([&] { return disposed; });
    }

    std::vector<std::string> functionsCalled() const {
        std::vector<std::string> names;
        for (const FakeMidi::Call& call : fake->calls()) {
            names.push_back(call.function);
        }
        return names;
    }

    std::shared_ptr<FakeMidi> fake = std::make_shared<FakeMidi>();
    TestLoop loop;
    std::unique_ptr<WindowsMidiWorker> worker;
};

TEST_F(MidiWorker, ListsPortsLeavingOutThoseTheSystemCannotDescribe) {
    fake->setOutputs({{"Synth A"}, {"Broken", false}, {"Synth C"}});
    fake->setInputs({{"Broken", false}, {"Keys"}});

    EXPECT_EQ(reply("devices"),
              Json::parse(R"([{"id": "0", "name": "Synth A"}, {"id": "2", "name": "Synth C"}])"));
    EXPECT_EQ(reply("inputs"), Json::parse(R"([{"id": "1", "name": "Keys"}])"));

    fake->setOutputs({});
    EXPECT_EQ(reply("devices"), Json::array());
}

TEST_F(MidiWorker, SendsEachMessageAsOnePackedWord) {
    fake->setOutputs({{"Synth"}});
    ASSERT_EQ(reply("select", "0"), Json(true));

    struct Case {
        Json bytes;
        std::uint32_t word;
    };
    const std::vector<Case> cases = {
        {{0x90, 60, 100}, 0x643C90},
        {{0xC1, 5}, 0x0005C1},         // a program change leaves bits 16 to 23 clear
        {{0x80, 60, 0, 99}, 0x003C80}, // further bytes are ignored
        {Json::array({0xF8}), 0x0000F8},
        // Out-of-range data values keep their low 7 bits and stay within their own byte.
        {{0x90, 200, -1}, 0x7F4890},
        {{0xB0, 0x80, 0x100}, 0x0000B0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reply("send", c.bytes), Json(true)) << c.bytes;
    }
    std::vector<std::uint32_t> expected;
    for (const Case& c : cases) {
        expected.push_back(c.word);
    }
    EXPECT_EQ(fake->words(), expected);
}

TEST_F(MidiWorker, RefusesRequestsItCannotCarryOut) {
    fake->setOutputs({{"Synth"}});
    EXPECT_EQ(failure("send", {0x90, 60, 100}), "Bad state: Select a MIDI output.");
    EXPECT_EQ(failure("select", "one"), "Bad state: Invalid MIDI port id \"one\"");
    EXPECT_EQ(failure("select", "-1"), "Bad state: Invalid MIDI port id \"-1\"");
    // Bytes that are not UTF-8 are shown replaced, not as the JSON library's own failure.
    EXPECT_EQ(failure("select", "\xFF"), "Bad state: Invalid MIDI port id \"\xEF\xBF\xBD\"");

    ASSERT_EQ(reply("select", "0"), Json(true));
    EXPECT_EQ(failure("send", Json::array()), "Bad state: Invalid MIDI message");
    EXPECT_EQ(failure("send", {0x90, "60"}), "Bad state: Invalid MIDI message");
    // A status without its top bit would go out as another command (0x3C as a bank select on channel 13).
    for (const std::int64_t status : {0x3C, 0x00, 0x7F, 0x100, 0x190, -1}) {
        EXPECT_EQ(failure("send", {status, 60, 100}), "Bad state: Invalid MIDI message") << status;
    }
    fake->setSendResult(68);
    EXPECT_EQ(failure("send", {0x90, 60, 100}), "Bad state: MIDI send error 68");
    EXPECT_EQ(fake->words().size(), 1u); // only the well-formed message reached the system
}

TEST_F(MidiWorker, RefusedPortLeavesNoPortOpen) {
    fake->setOutputs({{"Synth"}});
    fake->setOpenResult(4);
    EXPECT_EQ(failure("select", "0"), "Bad state: MIDI output error 4");
    EXPECT_EQ(failure("send", {0x90, 60, 100}), "Bad state: Select a MIDI output.");
    EXPECT_TRUE(fake->words().empty());
}

TEST_F(MidiWorker, ResetsAndClosesTheOpenPortBeforeAnotherSelect) {
    fake->setOutputs({{"A"}, {"B"}});
    ASSERT_EQ(reply("select", "0"), Json(true));
    ASSERT_EQ(reply("select", "1"), Json(true));
    ASSERT_EQ(reply("select", nullptr), Json(true));
    ASSERT_EQ(reply("select", nullptr), Json(true)); // nothing open: nothing to close

    std::vector<std::string> calls = functionsCalled();
    EXPECT_EQ(calls, (std::vector<std::string>{"make", "midiOutOpen", "midiOutReset", "midiOutClose",
                                               "midiOutOpen", "midiOutReset", "midiOutClose"}));
    const std::vector<FakeMidi::Call> record = fake->calls();
    EXPECT_EQ(record[2].argument, record[3].argument); // the handle that the first open gave
    EXPECT_EQ(record[4].argument, 1);
}

TEST_F(MidiWorker, CommandOutsideTheTableIsNeverAnswered) {
    makeWorker({.reply = 100ms});
    const auto started = Clock::now();
    EXPECT_EQ(failure("status"), "TimeoutException: The MIDI worker did not answer \"status\" within 100 ms");
    EXPECT_GE(Clock::now() - started, 100ms);
    EXPECT_EQ(reply("devices"), Json::array()); // the worker goes on
}

TEST_F(MidiWorker, StartThatTimesOutFailsEveryRequestForGood) {
    makeWorker({.start = 150ms});
    fake->hold("make");
    const auto started = Clock::now();
    const auto first = ask("devices");
    const auto second = ask("inputs");
    ASSERT_TRUE(loop.runUntil([&] { return first->arrived && second->arrived; }));
    EXPECT_GE(first->at - started, 150ms);
    const std::string timedOut = "TimeoutException: The MIDI worker did not start within 150 ms";
    EXPECT_EQ(first->failure(), timedOut);
    EXPECT_EQ(second->failure(), timedOut);

    // Once the worker gets going it is too late: the start stays failed, and later requests fail at once.
    fake->release();
    loop.runFor(50ms);
    const auto later = Clock::now();
    EXPECT_EQ(failure("devices"), timedOut);
    EXPECT_LT(Clock::now() - later, 100ms);
    EXPECT_TRUE(dispose());
}

TEST_F(MidiWorker, DisposeWithoutARequestStartsNoThread) {
    const auto started = Clock::now();
    EXPECT_TRUE(dispose());
    EXPECT_LT(Clock::now() - started, 100ms);
    EXPECT_EQ(failure("devices"), "Bad state: MIDI worker closed");
    EXPECT_EQ(fake->systemsMade(), 0);
    EXPECT_TRUE(dispose()); // a second dispose does nothing
}

TEST_F(MidiWorker, DisposeClosesThePortAfterTheSendsBeforeIt) {
    fake->setOutputs({{"Synth"}});
    ASSERT_EQ(reply("select", "0"), Json(true));
    ask("send", {0x90, 60, 100});
    ask("send", {0x80, 60, 0});
    EXPECT_TRUE(dispose());
    EXPECT_TRUE(fake->waitUntilDestroyed(1s)); // the thread has ended

    const std::vector<std::string> calls = functionsCalled();
    EXPECT_EQ(calls, (std::vector<std::string>{"make", "midiOutOpen", "midiOutShortMsg", "midiOutShortMsg",
                                               "midiOutReset", "midiOutClose"}));
    EXPECT_EQ(failure("devices"), "Bad state: MIDI worker closed");
    EXPECT_EQ(fake->calls().size(), calls.size());
}

// Each worker is disposed as its thread ends and the next one starts at once. A thread let go just after it
// had ended left the Windows thread library's record of it to the next thread while it was still writing
// into it: that thread started without its arguments and crashed the process.
TEST_F(MidiWorker, WorkersDisposedAndStartedInTurnEachStartAndAnswer) {
    fake->setOutputs({{"Synth"}});
    const Json ports = Json::parse(R"([{"id": "0", "name": "Synth"}])");
    for (int i = 0; i < 200; ++i) {
        makeWorker({});
        ASSERT_EQ(reply("devices"), ports) << "worker " << i;
        ASSERT_TRUE(dispose()) << "worker " << i;
    }
    EXPECT_EQ(fake->systemsMade(), 200);
}

TEST_F(MidiWorker, HungWorkerIsLetGoWithoutBlockingTheOwner) {
    makeWorker({.reply = 300ms, .reach = 100ms, .confirm = 100ms});
    fake->setOutputs({{"Synth"}});
    ASSERT_EQ(reply("select", "0"), Json(true));
    fake->hold("midiOutShortMsg");
    const auto send = ask("send", {0x90, 60, 100});
    ASSERT_TRUE(fake->waitForCalls(3, 1s));

    // The owner's loop goes on while dispose waits for the thread's answer to "close".
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        loop.postAfter(10ms, tick);
    };
    loop.postAfter(10ms, tick);
    const auto started = Clock::now();
    EXPECT_TRUE(dispose());
    const auto took = Clock::now() - started;
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 1s);
    // Ten-millisecond timers run late on a loaded machine (under Wine most of all): a few ticks show the loop
    // went on.
    EXPECT_GE(ticks, 3) << "the owner's loop stood still while dispose waited";
    EXPECT_TRUE(fake->waiting());

    // The request it hung in still times out; a late answer is dropped.
    ASSERT_TRUE(loop.runUntil([&] { return send->arrived; }));
    EXPECT_EQ(send->failure(), "TimeoutException: The MIDI worker did not answer \"send\" within 300 ms");

    // Released after its owner is gone, the thread finishes with what it owns, closes the port and ends.
    worker.reset();
    fake->release();
    EXPECT_TRUE(fake->waitUntilDestroyed(2s));
    const std::vector<std::string> calls = functionsCalled();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"midiOutReset", "midiOutClose"}));
}

TEST_F(MidiWorker, DisposeDuringAStartThatHangsLetsTheThreadGo) {
    // The start's wait is long enough that dispose, which waits only the reach, ends well before it even when
    // timers run late (under Wine most of all).
    makeWorker({.start = 900ms, .reach = 100ms});
    fake->hold("make");
    const auto pending = ask("devices");
    const auto started = Clock::now();
    EXPECT_TRUE(dispose());
    EXPECT_LT(Clock::now() - started, 600ms);

    // The request made while the start was under way fails when the start's own wait runs out.
    ASSERT_TRUE(loop.runUntil([&] { return pending->arrived; }));
    EXPECT_EQ(pending->failure(), "TimeoutException: The MIDI worker did not start within 900 ms");

    fake->release();
    EXPECT_TRUE(fake->waitUntilDestroyed(2s));
    EXPECT_EQ(functionsCalled(), std::vector<std::string>{"make"}); // it never took a request
}

TEST_F(MidiWorker, TenThousandSendsArriveInOrderWithoutHoldingUpTheCaller) {
    fake->setOutputs({{"Synth"}});
    ASSERT_EQ(reply("select", "0"), Json(true));
    fake->hold("midiOutShortMsg");

    constexpr int count = 10'000;
    std::vector<std::shared_ptr<Answer>> answers;
    for (int i = 0; i < count; ++i) {
        answers.push_back(ask("send", {0x90, i % 128, i / 128}));
    }
    // Every send was issued while the worker's thread was stuck in the first one.
    EXPECT_LE(fake->words().size(), 1u);

    fake->release();
    ASSERT_TRUE(loop.runUntil([&] { return answers.back()->arrived; }, 20s));
    std::vector<std::uint32_t> expected;
    for (int i = 0; i < count; ++i) {
        expected.push_back(0x90u | static_cast<std::uint32_t>(i % 128) << 8 |
                           static_cast<std::uint32_t>(i / 128) << 16);
        ASSERT_TRUE(answers[i]->arrived);
        ASSERT_EQ(answers[i]->outcome.reply, Json(true)) << answers[i]->failure();
    }
    EXPECT_EQ(fake->words(), expected);
}

// A timed send waits on the worker's thread until its time, and what is behind it waits with it; what is
// taken back never goes out, its reply never comes (nor its time-out), and what was behind it goes on.
TEST_F(MidiWorker, TimedSendsGoOutAtTheirTimeInOrderAndThoseTakenBackNever) {
    makeWorker({.reply = 300ms});
    fake->setOutputs({{"Synth"}});
    ASSERT_EQ(reply("select", "0"), Json(true));

    const Clock::time_point first = Clock::now() + 80ms;
    const auto timed = ask("send", {0x90, 60, 100}, first);
    const auto behind = ask("send", {0x90, 61, 100});
    ASSERT_TRUE(loop.runUntil([&] { return behind->arrived; }));
    std::vector<FakeMidi::Call> calls = fake->calls();
    ASSERT_EQ(fake->words(), (std::vector<std::uint32_t>{0x643C90, 0x643D90}));
    EXPECT_GE(calls[calls.size() - 2].at, first);
    EXPECT_LT(calls[calls.size() - 2].at, first + 200ms);
    EXPECT_GE(calls.back().at, calls[calls.size() - 2].at);
    EXPECT_EQ(timed->outcome.reply, Json(true));

    const Clock::time_point later = Clock::now() + 10s;
    const auto withdrawn = ask("send", {0x90, 62, 100}, later);
    const auto waiting = ask("send", {0x90, 63, 100});
    const WindowsMidiWorker::Withdrawn taken = worker->withdraw(Clock::now());
    EXPECT_LT(taken.sentUpTo, later);
    EXPECT_EQ(taken.arguments, (std::vector<Json>{{0x90, 62, 100}}));
    ASSERT_TRUE(loop.runUntil([&] { return waiting->arrived; }));
    loop.runUntil([] { return false; }, 500ms);
    EXPECT_FALSE(withdrawn->arrived);
    EXPECT_EQ(fake->words(), (std::vector<std::uint32_t>{0x643C90, 0x643D90, 0x643F90}));

    // A send due already stays and goes out.
    const auto due = ask("send", {0x90, 64, 100}, Clock::now());
    worker->withdraw(Clock::now() - 1s);
    ASSERT_TRUE(loop.runUntil([&] { return due->arrived; }));
    EXPECT_EQ(fake->words().back(), 0x644090u);
}

} // namespace
} // namespace vensara
