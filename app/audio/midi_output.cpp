/*
 * Turns calls on the UI thread into requests to the MIDI worker and keeps the record of which
 * notes are held. Listing, selecting and disposing are coroutines that wait for the worker's
 * answer, while sends return at once and report a failure through the error hook. Each message
 * handed over also updates the held notes, which silencing later turns into note-offs. Sending
 * needs a selected device, so silencing has to come before the selection is dropped.
 */
#include "midi_output.h"

#include "json_read.h"

#include <coroutine>
#include <utility>

namespace vensara {
namespace {

// Suspends the coroutine until the worker answers; the worker answers on the owner's loop, never from inside
// the call that begins the step.
class WorkerStep {
public:
    using Begin = std::function<void(WindowsMidiWorker::ReplyHandler)>;

    // Only stores the step; the worker is called when the step is awaited.
    explicit WorkerStep(Begin begin)
        : m_begin(std::move(begin)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        // Capturing `this` works because the step is a local of the suspended coroutine and so
        // stays in place. The outcome is stored before resuming, and nothing follows the resume,
        // which may run the coroutine to its end and destroy this step.
        m_begin([this, waiting](MidiOutcome outcome) {
            m_outcome = std::move(outcome);
            waiting.resume();
        });
    }

    Json await_resume() {
        if (m_outcome.failure) {
            std::rethrow_exception(m_outcome.failure);
        }
        return std::move(m_outcome.reply);
    }

private:
    Begin m_begin;
    MidiOutcome m_outcome;
};

WorkerStep request(WindowsMidiWorker& worker, std::string command, Json argument) {
    return WorkerStep([&worker, command = std::move(command), argument = std::move(argument)](auto onReply) {
        worker.call(command, argument, std::move(onReply));
    });
}

} // namespace

void HeldNotes::add(Note note) {
    // The index keeps list iterators, which stay valid while other notes come and go. Channel 2,
    // note 60 has the key 2 << 8 | 60 = 572.
    if (!m_index.contains(key(note))) {
        m_index.emplace(key(note), m_order.insert(m_order.end(), note));
    }
}

void HeldNotes::remove(Note note) {
    if (const auto found = m_index.find(key(note)); found != m_index.end()) {
        // The list node goes first, because its iterator is read from the index entry erased next.
        m_order.erase(found->second);
        m_index.erase(found);
    }
}

void HeldNotes::clear() {
    m_order.clear();
    m_index.clear();
}

MidiOutput::MidiOutput()
    : MidiOutput(&makeMidiSystem, MidiWorkerTimeouts{}) {}

MidiOutput::MidiOutput(WindowsMidiWorker::SystemFactory makeSystem, MidiWorkerTimeouts timeouts)
    : m_worker(m_loop, std::move(makeSystem), timeouts) {}

QCoro::Task<std::vector<MidiEndpointInfo>> MidiOutput::devices() {
    return ports("devices");
}

QCoro::Task<std::vector<MidiEndpointInfo>> MidiOutput::inputs() {
    return ports("inputs");
}

// GCC 12 mishandles temporaries with destructors inside a co_await expression, so each step is a named local.
QCoro::Task<std::vector<MidiEndpointInfo>> MidiOutput::ports(std::string command) {
    WorkerStep listing = request(m_worker, std::move(command), nullptr);
    const Json reply = co_await listing;
    std::vector<MidiEndpointInfo> ports;
    for (const Json& port : reply) {
        json::requireObject(port, "MIDI port");
        ports.push_back(
            {json::requireString(port, "id", "MIDI port"), json::requireString(port, "name", "MIDI port")});
    }
    co_return ports;
}

QCoro::Task<> MidiOutput::select(std::optional<MidiEndpointInfo> device) {
    silence();
    // Cleared after silencing, which needs the selection, and before the wait, so that a send
    // while the port is opening throws. If opening fails, the exception skips the assignment below
    // and nothing is selected.
    m_selectedDevice.reset();
    WorkerStep opening = request(m_worker, "select", device ? Json(device->id) : Json(nullptr));
    co_await opening;
    m_selectedDevice = std::move(device);
}

void MidiOutput::send(std::span<const std::uint8_t> message) {
    hand(message, std::nullopt);
}

void MidiOutput::sendAt(std::span<const std::uint8_t> message, Clock::time_point due) {
    hand(message, due);
}

void MidiOutput::hand(std::span<const std::uint8_t> message, std::optional<Clock::time_point> due) {
    if (!m_selectedDevice) {
        throw StateError("Select a MIDI output.");
    }
    m_worker.call(
        "send", Json(std::vector<int>(message.begin(), message.end())),
        [this](const MidiOutcome& outcome) { reportFailure(outcome); }, due);
    // Tracked on handing over, not on sending, so a note-on due later is already covered by
    // silence().
    trackHeldNote(message);
}

MidiOutput::Clock::time_point MidiOutput::withdraw(Clock::time_point from) {
    const WindowsMidiWorker::Withdrawn withdrawn = m_worker.withdraw(from);
    // A note-on taken back stays held: a note-off too many on silencing is harmless, one too few hangs.
    for (const Json& bytes : withdrawn.arguments) {
        const int status = bytes.size() > 0 ? bytes[0].get<int>() : 0;
        const int velocity = bytes.size() > 2 ? bytes[2].get<int>() : 0;
        // Only note-offs matter here, in either form: 0x83 60 64 and 0x93 60 0 both put note 60 on
        // channel 3 back, at the end of the order unless it is already held.
        if (bytes.size() > 1 && ((status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && velocity == 0))) {
            m_heldNotes.add(
                {static_cast<std::uint8_t>(status & 0x0F), static_cast<std::uint8_t>(bytes[1].get<int>())});
        }
    }
    return withdrawn.sentUpTo;
}

void MidiOutput::reportFailure(const MidiOutcome& outcome) const {
    // Both the shared pointer and the function inside it may be empty.
    if (outcome.failure && m_onError && *m_onError) {
        (*m_onError)(failureText(outcome.failure));
    }
}

void MidiOutput::trackHeldNote(std::span<const std::uint8_t> message) {
    if (message.size() < 2) {
        return;
    }
    const std::uint8_t status = message[0];
    const HeldNotes::Note note{static_cast<std::uint8_t>(status & 0x0F), message[1]};
    // A missing velocity counts as 0, so a two-byte note-on releases the note, as 0x90 with
    // velocity 0 does.
    const int velocity = message.size() > 2 ? message[2] : 0;
    if ((status & 0xF0) == 0x90 && velocity > 0) {
        m_heldNotes.add(note);
    } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
        m_heldNotes.remove(note);
    }
}

void MidiOutput::silence() {
    if (m_selectedDevice) {
        // inOrder() returns a copy, which matters because each note-off sent here removes its note
        // from m_heldNotes.
        for (const HeldNotes::Note& held : m_heldNotes.inOrder()) {
            const std::uint8_t noteOff[] = {static_cast<std::uint8_t>(0x80 + held.channel), held.note, 0};
            send(noteOff);
        }
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            // The pedal is lifted first, since a receiver may keep notes sounding through all
            // notes off while sustain is down.
            const std::uint8_t sustainOff[] = {static_cast<std::uint8_t>(0xB0 + channel), 64, 0};
            const std::uint8_t allNotesOff[] = {static_cast<std::uint8_t>(0xB0 + channel), 123, 0};
            send(sustainOff);
            send(allNotesOff);
        }
    }
    m_heldNotes.clear();
}

void MidiOutput::clearSelectedDevice() {
    if (!m_selectedDevice) {
        return;
    }
    // No note-offs are sent, unlike in select(); the null selection makes the worker close the
    // port.
    m_selectedDevice.reset();
    m_heldNotes.clear();
    m_worker.call("select", nullptr, [this](const MidiOutcome& outcome) { reportFailure(outcome); });
}

QCoro::Task<> MidiOutput::dispose() {
    silence();
    WorkerStep closing([this](WindowsMidiWorker::ReplyHandler onDone) {
        // The worker's completion carries no result, so an empty outcome stands for success and
        // lets the coroutine resume without throwing.
        m_worker.dispose([onDone = std::move(onDone)] { onDone({}); });
    });
    co_await closing;
}

} // namespace vensara
