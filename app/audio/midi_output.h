#pragma once

#include "midi_endpoint_info.h"
#include "qt_owner_loop.h"
#include "windows_midi_worker.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vensara {

// Notes (channel, note number) in the order in which they began, with constant-time lookups.
class HeldNotes {
public:
    struct Note {
        std::uint8_t channel = 0;
        std::uint8_t note = 0;
    };

    // A note already held keeps its place.
    void add(Note note);
    void remove(Note note);
    void clear();
    std::vector<Note> inOrder() const { return {m_order.begin(), m_order.end()}; }

private:
    static int key(Note note) { return note.channel << 8 | note.note; }

    std::list<Note> m_order;
    std::unordered_map<int, std::list<Note>::iterator> m_index;
};

// The one MIDI output service of the process: lists the system's MIDI ports, opens one output port, sends
// short channel messages to it, keeps track of the notes that sound and silences them. It lives on the UI
// thread and never makes a system call itself: its worker's thread makes them all.
class MidiOutput {
public:
    // Receives the text form of every failed send. A shared pointer, so that an owner can tell whether the
    // installed callback is still its own before it clears it.
    using ErrorHook = std::shared_ptr<const std::function<void(const std::string&)>>;

    // The operating system's MIDI ports.
    MidiOutput();
    // Another MIDI system and other waits, for tests.
    MidiOutput(WindowsMidiWorker::SystemFactory makeSystem, MidiWorkerTimeouts timeouts);

    QCoro::Task<std::vector<MidiEndpointInfo>> devices();
    QCoro::Task<std::vector<MidiEndpointInfo>> inputs();

    // Silences and forgets the selection, then has the worker close the open port and open the given one
    // (none: only close). The device becomes the selection once its port is open; a failure is thrown and
    // leaves nothing selected.
    QCoro::Task<> select(std::optional<MidiEndpointInfo> device);

    using Clock = WindowsMidiWorker::Clock;

    // Status byte, then data bytes. Returns at once: a failure of the sending itself reaches onError only.
    // Throws a state error "Select a MIDI output." when no output is selected.
    void send(std::span<const std::uint8_t> message);
    // The same, sent by the worker's thread at `due` (at once when that has passed), after every message
    // handed over before it. The note counts as held from now on.
    void sendAt(std::span<const std::uint8_t> message, Clock::time_point due);
    // Takes back the messages handed to `sendAt` that would go out after `from` (or after now, when that is
    // later); returns the time up to which they went out. A note whose note-off was taken back counts as
    // held again.
    Clock::time_point withdraw(Clock::time_point from);

    // With an output selected: a note-off for each held note in the order in which they began, then sustain
    // (64) and all notes off (123) at 0 on each of the 16 channels. The held notes are forgotten in any case.
    void silence();

    // Silences, then closes the worker; the silencing messages go out before the worker closes.
    QCoro::Task<> dispose();

    const std::optional<MidiEndpointInfo>& selectedDevice() const { return m_selectedDevice; }
    // For a port that has gone away: forgets the selection and the held notes, and has the worker reset and
    // close the port, so that nothing is left sounding on it.
    void clearSelectedDevice();

    const ErrorHook& onError() const { return m_onError; }
    void setOnError(ErrorHook hook) { m_onError = std::move(hook); }

private:
    QCoro::Task<std::vector<MidiEndpointInfo>> ports(std::string command);
    void hand(std::span<const std::uint8_t> message, std::optional<Clock::time_point> due);
    void reportFailure(const MidiOutcome& outcome) const;
    void trackHeldNote(std::span<const std::uint8_t> message);

    QtOwnerLoop m_loop;
    WindowsMidiWorker m_worker;
    ErrorHook m_onError;
    std::optional<MidiEndpointInfo> m_selectedDevice;
    HeldNotes m_heldNotes;
};

} // namespace vensara
