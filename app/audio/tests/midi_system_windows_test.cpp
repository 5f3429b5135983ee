#include "midi_system.h"
#include "test_loop.h"
#include "windows_midi_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vensara {
namespace {

using test_support::TestLoop;

// A machine without MIDI hardware, as the test machines are: the Windows functions answer, with no ports.
TEST(WinmmSystem, FindsEveryFunctionItNeeds) {
    const std::unique_ptr<MidiSystem> system = makeMidiSystem();
    // Each call looks its function up by name first; a missing one would throw.
    EXPECT_EQ(system->outputCount(), 0u);
    EXPECT_EQ(system->inputCount(), 0u);
    EXPECT_EQ(system->outputName(0), std::nullopt);
    EXPECT_EQ(system->inputName(0), std::nullopt);
    const MidiOpenResult opened = system->open(0);
    EXPECT_NE(opened.result, kMidiOk);
    EXPECT_NE(system->shortMessage(0, 0x643C90), kMidiOk);
    EXPECT_NE(system->reset(0), kMidiOk);
    EXPECT_NE(system->close(0), kMidiOk);
}

TEST(WinmmSystem, WorkerListsNoPortsAndCannotOpenPortZero) {
    TestLoop loop;
    WindowsMidiWorker worker(loop, &makeMidiSystem);
    int answered = 0;
    MidiOutcome devices, inputs, select;
    worker.call("devices", nullptr, [&](MidiOutcome outcome) {
        devices = std::move(outcome);
        ++answered;
    });
    worker.call("inputs", nullptr, [&](MidiOutcome outcome) {
        inputs = std::move(outcome);
        ++answered;
    });
    worker.call("select", "0", [&](MidiOutcome outcome) {
        select = std::move(outcome);
        ++answered;
    });
    ASSERT_TRUE(loop.runUntil([&] { return answered == 3; }));

    EXPECT_EQ(devices.reply, Json::array());
    EXPECT_EQ(inputs.reply, Json::array());
    ASSERT_TRUE(select.failure);
    // MMSYSERR_BADDEVICEID: there is no port 0.
    EXPECT_EQ(failureText(select.failure), "Bad state: MIDI output error 2");

    bool disposed = false;
    worker.dispose([&] { disposed = true; });
    EXPECT_TRUE(loop.runUntil([&] { return disposed; }));
}

} // namespace
} // namespace vensara
