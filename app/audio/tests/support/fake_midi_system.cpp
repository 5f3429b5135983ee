/*
 * Plays the part of the Windows MIDI functions for the worker under test. A FakeMidi holds both
 * the script (ports, results, a held function) and the record of calls, and the systems its
 * factory makes share it under one mutex. A MIDI call first goes through record(), which notes it,
 * wakes waiting tests and blocks while that function is held. The scripted answer is read only
 * afterwards, so a script changed during a hold already applies to the held call.
 */
#include "fake_midi_system.h"

namespace vensara::test_support {

class FakeMidiSystem final : public MidiSystem {
public:
    explicit FakeMidiSystem(std::shared_ptr<FakeMidi> fake)
        : m_fake(std::move(fake)) {}

    ~FakeMidiSystem() override {
        // The lock is a local, so it is released before m_fake lets go of what may be the last
        // reference to the mutex.
        std::lock_guard lock(m_fake->m_mutex);
        ++m_fake->m_destroyed;
        m_fake->m_changed.notify_all();
    }

    unsigned outputCount() override {
        // record() takes the same non-recursive mutex, so it has to run before the lock below; the
        // other way round would deadlock.
        m_fake->record("midiOutGetNumDevs", -1);
        std::lock_guard lock(m_fake->m_mutex);
        return static_cast<unsigned>(m_fake->m_outputs.size());
    }

    std::optional<std::string> outputName(unsigned index) override {
        m_fake->record("midiOutGetDevCapsW", index);
        return name(m_fake->m_outputs, index);
    }

    unsigned inputCount() override {
        m_fake->record("midiInGetNumDevs", -1);
        std::lock_guard lock(m_fake->m_mutex);
        return static_cast<unsigned>(m_fake->m_inputs.size());
    }

    std::optional<std::string> inputName(unsigned index) override {
        m_fake->record("midiInGetDevCapsW", index);
        return name(m_fake->m_inputs, index);
    }

    MidiOpenResult open(unsigned index) override {
        m_fake->record("midiOutOpen", index);
        std::lock_guard lock(m_fake->m_mutex);
        // A scripted failure wins over the index check, so it also applies to a port that exists.
        if (m_fake->m_openResult != kMidiOk) {
            return {m_fake->m_openResult, 0};
        }
        if (index >= m_fake->m_outputs.size()) {
            return {kMidiBadDeviceId, 0};
        }
        // Handles count up from 0x100 and failed opens use none, so a recorded reset or close can
        // be matched to its open.
        return {kMidiOk, m_fake->m_nextHandle++};
    }

    MidiResult shortMessage(MidiOutHandle, std::uint32_t word) override {
        m_fake->record("midiOutShortMsg", word);
        std::lock_guard lock(m_fake->m_mutex);
        return m_fake->m_sendResult;
    }

    MidiResult reset(MidiOutHandle handle) override {
        m_fake->record("midiOutReset", static_cast<std::int64_t>(handle));
        return kMidiOk;
    }

    MidiResult close(MidiOutHandle handle) override {
        m_fake->record("midiOutClose", static_cast<std::int64_t>(handle));
        return kMidiOk;
    }

private:
    std::optional<std::string> name(const std::vector<FakeMidi::Port>& ports, unsigned index) {
        std::lock_guard lock(m_fake->m_mutex);
        // An index past the end and a port whose description fails look the same to the caller.
        if (index >= ports.size() || !ports[index].described) {
            return std::nullopt;
        }
        return ports[index].name;
    }

    std::shared_ptr<FakeMidi> m_fake;
};

void FakeMidi::setOutputs(std::vector<Port> ports) {
    std::lock_guard lock(m_mutex);
    m_outputs = std::move(ports);
}

void FakeMidi::setInputs(std::vector<Port> ports) {
    std::lock_guard lock(m_mutex);
    m_inputs = std::move(ports);
}

void FakeMidi::setOpenResult(MidiResult result) {
    std::lock_guard lock(m_mutex);
    m_openResult = result;
}

void FakeMidi::setSendResult(MidiResult result) {
    std::lock_guard lock(m_mutex);
    m_sendResult = result;
}

// Only one function is held at a time. Holding another replaces the name but does not free a
// thread that already waits, since that wait ends only when nothing is held.
void FakeMidi::hold(std::string function) {
    std::lock_guard lock(m_mutex);
    m_held = std::move(function);
}

void FakeMidi::release() {
    std::lock_guard lock(m_mutex);
    m_held.reset();
    m_changed.notify_all();
}

bool FakeMidi::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void FakeMidi::record(const char* function, std::int64_t argument) {
    std::unique_lock lock(m_mutex);
    // Noted before any wait, so a test can see the held call in the record while it is blocked.
    m_calls.push_back({function, argument, Clock::now()});
    m_changed.notify_all();
    if (m_held == function) {
        m_waiting = true;
        // Waiting gives up the mutex, so the test can read the record, change the script and call
        // release() meanwhile.
        m_changed.wait(lock, [this] { return !m_held; });
        m_waiting = false;
    }
}

WindowsMidiWorker::SystemFactory FakeMidi::factory() {
    // The factory may outlive the test's own reference, on a thread that was let go.
    return [self = shared_from_this()]() -> std::unique_ptr<MidiSystem> {
        self->record("make", -1);
        std::lock_guard lock(self->m_mutex);
        ++self->m_made;
        return std::make_unique<FakeMidiSystem>(self);
    };
}

std::vector<FakeMidi::Call> FakeMidi::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<std::uint32_t> FakeMidi::words() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::uint32_t> words;
    for (const Call& call : m_calls) {
        if (call.function == "midiOutShortMsg") {
            words.push_back(static_cast<std::uint32_t>(call.argument));
        }
    }
    return words;
}

int FakeMidi::systemsMade() const {
    std::lock_guard lock(m_mutex);
    return m_made;
}

bool FakeMidi::waitUntilDestroyed(std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    // Without the check for m_made, 0 destroyed of 0 made would count as done before the worker
    // had made its system.
    return m_changed.wait_for(lock, limit, [this] { return m_made > 0 && m_destroyed == m_made; });
}

bool FakeMidi::waitForCalls(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    // The count covers the whole record, "make" included: making a system and asking for its
    // outputs is already 2.
    return m_changed.wait_for(lock, limit, [&] { return m_calls.size() >= count; });
}

} // namespace vensara::test_support
