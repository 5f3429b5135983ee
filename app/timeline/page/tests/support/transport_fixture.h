#pragma once

#include "fake_engine.h"
#include "manual_clock.h"
#include "transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara::test_support {

// Cues by kind, named after their ids.
Cue cueOf(EventKind kind, std::string id, Ms t);
Cue midiCue(std::string id, Ms t, std::vector<MidiMessage> messages = {});
Cue tempoCue(std::string id, Ms t, int bpm);
Cue clickCue(std::string id, Ms t, bool on);
Cue countInCue(std::string id, Ms t, CountIn style);
Cue clipCue(EventKind kind, std::string id, Ms t, std::string lane);

// A transport on a manual clock and a fake engine, with its page's fields and hook counts.
class TransportFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // A new transport over the current fields; the old one goes as its page would.
    void makeTransport(TransportMidi* midi = nullptr);
    // Play, with every request answered at once unless the engine holds them.
    void play();
    void advance(Ms ms) { clock->advance(ms); }
    // The newest console line first.
    std::vector<std::string> console() const;
    // The console lines of played cues, oldest first (reports left out).
    std::vector<std::string> cueLines() const;
    const std::string& status() const { return fields.console.statusText(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakeEngine engine{*clock};
    PageFields fields;
    int rebuilds = 0;
    int persists = 0;
    int transportChanges = 0;
    std::unique_ptr<Transport> transport;
};

} // namespace vensara::test_support
