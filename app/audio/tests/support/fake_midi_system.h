#pragma once

#include "midi_system.h"
#include "windows_midi_worker.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vensara::test_support {

// A scripted MIDI system that records each call with the time it was made. The script and the record are
// shared by the test and the worker's thread, so every member takes the lock.
class FakeMidi : public std::enable_shared_from_this<FakeMidi> {
public:
    using Clock = std::chrono::steady_clock;

    struct Port {
        std::string name;
        bool described = true; // false: its capability query fails
    };

    struct Call {
        std::string function;       // the Windows name: "midiOutOpen", "midiOutShortMsg", ...
        std::int64_t argument = -1; // the port index, the handle or the packed word; -1 for none
        Clock::time_point at;
    };

    void setOutputs(std::vector<Port> ports);
    void setInputs(std::vector<Port> ports);
    void setOpenResult(MidiResult result);
    void setSendResult(MidiResult result);

    // Makes the worker's thread wait in its next call of that function (or in making the system, for
    // "make") until release().
    void hold(std::string function);
    void release();
    // Whether the worker's thread waits in a held call now.
    bool waiting() const;

    // Systems that record here, each made on the worker's thread.
    WindowsMidiWorker::SystemFactory factory();

    std::vector<Call> calls() const;
    // The packed words of the short messages, in the order sent.
    std::vector<std::uint32_t> words() const;
    int systemsMade() const;
    bool waitUntilDestroyed(std::chrono::milliseconds limit) const;
    bool waitForCalls(std::size_t count, std::chrono::milliseconds limit) const;

private:
    friend class FakeMidiSystem;

    void record(const char* function, std::int64_t argument);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Port> m_outputs;
    std::vector<Port> m_inputs;
    MidiResult m_openResult = kMidiOk;
    MidiResult m_sendResult = kMidiOk;
    std::optional<std::string> m_held;
    bool m_waiting = false;
    std::vector<Call> m_calls;
    int m_made = 0;
    int m_destroyed = 0;
    MidiOutHandle m_nextHandle = 0x100;
};

} // namespace vensara::test_support
