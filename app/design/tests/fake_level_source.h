// A stand-in for the audio engine controller's levels and input monitor.
#pragma once

#include "meter_logic.h"

#include <string>
#include <utility>
#include <vector>

namespace vensara {

// Answers level and monitor queries from plain fields that a test sets, and records the monitor
// calls it receives. With native off, the monitor cannot be switched and both levels read 0.
class FakeLevelSource : public LevelMeterSource {
public:
    bool native = true;
    std::string input = "default";
    bool running = false;
    bool startSucceeds = true;
    double nextInput = 0;
    double nextOutput = 0;
    std::vector<bool> monitorCalls; // the on/off argument of each call
    std::vector<std::string> startedOn;

    bool hasNative() const override { return native; }
    std::string inputId() const override { return input; }
    bool inputMonitorRunning() const override { return native && running; }
    bool monitorInput(bool on) override {
        monitorCalls.push_back(on);
        if (!native) {
            return false;
        }
        if (!on) {
            running = false;
            return true;
        }
        // A failed start also ends a monitor that was running, and leaves no entry in startedOn.
        running = startSucceeds;
        if (startSucceeds) {
            startedOn.push_back(input);
        }
        return startSucceeds;
    }
    // Reading takes the level away: a nextInput of 0.5 is returned once, then 0 until a test sets
    // it again.
    double inputLevel() override { return native ? std::exchange(nextInput, 0.0) : 0.0; }
    double outputLevel() override { return native ? std::exchange(nextOutput, 0.0) : 0.0; }
};

} // namespace vensara
