/*
 * Checks that the Linux MIDI system, with no JACK server to reach, reports no ports and answers a
 * bad open with an error code.
 */
#include "midi_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace vensara {
namespace {

// Points JACK clients at a server that does not run, for the life of the test.
class NoJackServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps the name from matching a running server, and the second variable
        // stops the JACK library from starting one.
        setenv("JACK_DEFAULT_SERVER", ("vensara-absent-" + std::to_string(getpid())).c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    void TearDown() override { unsetenv("JACK_DEFAULT_SERVER"); }
};

TEST_F(NoJackServer, SystemWithoutSequencerHasNoPorts) {
    if (std::filesystem::exists("/dev/snd/seq")) {
        GTEST_SKIP() << "this machine has an ALSA sequencer, whose ports would be listed";
    }
    const std::unique_ptr<MidiSystem> system = makeMidiSystem();
    EXPECT_EQ(system->outputCount(), 0u);
    EXPECT_EQ(system->inputCount(), 0u);
    EXPECT_EQ(system->outputName(0), std::nullopt);
    EXPECT_EQ(system->inputName(0), std::nullopt);
}

TEST_F(NoJackServer, OpeningAPortThatIsNotThereFailsWithBadDeviceId) {
    const std::unique_ptr<MidiSystem> system = makeMidiSystem();
    // Ports count from 0, so the count itself is one past the last; this holds with a sequencer
    // too, so nothing is skipped.
    const MidiOpenResult opened = system->open(system->outputCount());
    EXPECT_EQ(opened.result, kMidiBadDeviceId);
    EXPECT_EQ(system->shortMessage(opened.handle, 0x643C90), kMidiInvalidHandle);
}

} // namespace
} // namespace vensara
