#pragma once

#include "errors.h"
#include "json.h"
#include "midi_system.h"
#include "owner_loop.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

// A wait that ran out: the MIDI worker did not start or did not answer in time.
class TimeoutError : public VensaraError {
public:
    explicit TimeoutError(std::string message)
        : VensaraError(std::move(message)) {}
    std::string textForm() const override { return "TimeoutException: " + message(); }
};

struct MidiWorkerTimeouts {
    std::chrono::milliseconds start{8000};   // for the worker to start
    std::chrono::milliseconds reply{8000};   // for each reply
    std::chrono::milliseconds reach{2000};   // on dispose, for a start still under way
    std::chrono::milliseconds confirm{5000}; // on dispose, for "close" to be answered
};

// What a request comes back with: the reply value, or the failure (a VensaraError) that the caller sees.
struct MidiOutcome {
    Json reply;
    std::exception_ptr failure;
};

// The text form of a failure, whatever was thrown.
std::string failureText(const std::exception_ptr& failure);
// The message alone, which the worker replies with: the caller raises it as its own state error, so the text
// the user sees carries one "Bad state: ", not two.
std::string failureMessage(const std::exception_ptr& failure);

// The one thread that makes every MIDI system call, reached only by requests, each a command with its
// argument: "devices" and "inputs" (the ports as a list of {"id", "name"} maps), "select" (a port id, or null
// to close the open port), "send" (a list of MIDI bytes) and "close" (the port closed, the thread ends). Any
// other command is never answered.
//
// Everything here runs on the owner's thread and answers there, through its loop, never from inside a call.
// The first request starts the thread; a start that fails stays failed for the life of the worker. The
// thread and what it uses are owned jointly by it and by this object, so a thread that hangs in a system
// call is let go, never waited for, and finishes on its own when the call returns.
class WindowsMidiWorker {
public:
    using SystemFactory = std::function<std::unique_ptr<MidiSystem>()>;
    using ReplyHandler = std::function<void(MidiOutcome)>;

    // The loop must outlive the worker. makeSystem runs on the worker's thread before it takes requests.
    WindowsMidiWorker(OwnerLoop& loop, SystemFactory makeSystem, MidiWorkerTimeouts timeouts = {});
    // Lets the thread go as the end of dispose does; answers still due are dropped.
    ~WindowsMidiWorker();
    WindowsMidiWorker(const WindowsMidiWorker&) = delete;
    WindowsMidiWorker& operator=(const WindowsMidiWorker&) = delete;

    using Clock = std::chrono::steady_clock;

    // onReply runs once, on the owner's loop, with the reply or with the failure: "MIDI worker closed" after
    // dispose, the start's failure, a reply's "error" text as a state error, or a time-out. A call with a
    // `due` time is carried out no earlier than then, and the calls after it wait for it, so that the order
    // holds; its reply may take that much longer.
    void call(std::string command, Json argument, ReplyHandler onReply,
              std::optional<Clock::time_point> due = std::nullopt);

    // The timed calls that the thread would carry out after `from` (or after now, when that is later), taken
    // back with their replies, which never run.
    struct Withdrawn {
        // Every timed call due by then has been or will be carried out.
        Clock::time_point sentUpTo;
        // The withdrawn calls' arguments, in the order issued.
        std::vector<Json> arguments;
    };
    Withdrawn withdraw(Clock::time_point from);

    // Closes the worker for good: gives a start under way a while to finish, asks the thread to close the
    // port and end, waits a while for that, then lets the thread go. onDisposed runs on the owner's loop
    // afterwards; a second dispose does nothing more than that.
    void dispose(std::function<void()> onDisposed);

private:
    class State;
    std::shared_ptr<State> m_state;
};

} // namespace vensara
