/*
 * Sends commands to a detached thread that makes the MIDI system calls, and brings each reply,
 * failure or time-out back to the owner's loop. The first call starts the thread; calls made
 * meanwhile wait in m_startWaiters. Then issue queues each request and keeps it in m_pending until
 * its reply, its deadline or a withdrawal settles it. Messages from the thread arrive through
 * channels and are posted to the loop, so the bookkeeping here stays on the owner's thread and
 * needs no lock of its own. dispose first asks a running thread to close, whereas the destructor
 * cuts everything off at once.
 */
#include "windows_midi_worker.h"

#include "midi_channels.h"
#include "midi_worker_thread.h"

#include <algorithm>
#include <deque>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vensara {
namespace {

using midi_channels::ReplyChannel;
using midi_channels::RequestChannel;
using midi_channels::StartMessage;
// Whole seconds are shown as such: 8000 ms gives "8 s", but 1500 ms stays "1500 ms".
std::string shown(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

// The failure must not be null, since rethrow_exception requires an exception to throw. Exceptions
// from outside the VensaraError family are given the form of a state error.
std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const VensaraError& error) {
        return error.textForm();
    } catch (const std::exception& error) {
        return StateError(error.what()).textForm();
    } catch (...) {
        return StateError("Unknown failure").textForm();
    }
}

std::string failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const VensaraError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown failure";
    }
}

// Has to be owned by a shared_ptr, because the callbacks given to the loop and the channels hold
// weak_from_this(). Such a callback can therefore outlive the worker and then do nothing.
class WindowsMidiWorker::State : public std::enable_shared_from_this<State> {
public:
    State(OwnerLoop& loop, SystemFactory makeSystem, MidiWorkerTimeouts timeouts)
        : m_loop(loop)
        , m_makeSystem(std::move(makeSystem))
        , m_timeouts(timeouts) {}

    // The owner has gone, possibly from inside one of this state's own callbacks, which keeps the state alive
    // until that callback returns: nothing may reach the loop from here on.
    void shutDown() {
        m_gone = true;
        // The channels' callbacks hold a plain reference to the loop and post to it without
        // looking at m_gone, so the channels themselves have to be closed.
        for (const auto& pending : m_pending) {
            pending->channel->close();
        }
        if (m_closeChannel) {
            m_closeChannel->close();
        }
        endThread();
        m_pending.clear();
        m_startWaiters.clear();
        m_onDisposed = {};
    }

    void call(std::string command, Json argument, ReplyHandler onReply,
              std::optional<Clock::time_point> due) {
        // These early answers go through answerLater, so that a caller never sees its onReply run
        // before call has returned.
        if (m_closed) {
            answerLater(std::move(onReply), failed(StateError("MIDI worker closed")));
            return;
        }
        switch (m_start) {
        case Start::failed:
            answerLater(std::move(onReply), {{}, m_startFailure});
            return;
        case Start::running:
            issue(std::move(command), std::move(argument), std::move(onReply), due);
            return;
        case Start::notStarted:
        case Start::starting:
            // Capturing a bare this is enough, as the waiter is stored in this very object and
            // settleStart runs it while the state is held. A shared_ptr here would make the state
            // own itself.
            m_startWaiters.push_back([this, command = std::move(command), argument = std::move(argument),
                                      onReply = std::move(onReply), due]() mutable {
                // The waiter already runs from the loop, so the failure can be handed over
                // directly.
                if (m_start == Start::failed) {
                    onReply({{}, m_startFailure});
                } else {
                    issue(std::move(command), std::move(argument), std::move(onReply), due);
                }
            });
            if (m_start == Start::notStarted) {
                beginStart();
            }
            return;
        }
    }

    // Calls still waiting for the start are not reached: a send needs a selected port, so a running worker.
    Withdrawn withdraw(Clock::time_point from) {
        // The request queue exists only once a start has begun; before that there is nothing to
        // take back.
        if (!m_requests) {
            return {std::max(from, Clock::now()), {}};
        }
        midi_channels::Withdrawn taken = m_requests->withdraw(from);
        Withdrawn withdrawn{taken.sentUpTo, {}};
        for (midi_channels::Request& request : taken.requests) {
            for (const std::shared_ptr<PendingCall>& pending : m_pending) {
                // The reply channel is shared by the request and its PendingCall, so the pointer
                // identifies the call. Marking it settled and emptying onReply keeps both a late
                // reply and the time-out from answering it.
                if (pending->channel == request.reply) {
                    pending->settled = true;
                    pending->channel->close();
                    pending->onReply = {};
                }
            }
            withdrawn.arguments.push_back(std::move(request.argument));
        }
        dropSettled();
        return withdrawn;
    }

    void dispose(std::function<void()> onDisposed) {
        // A repeated dispose has its callback posted straight away, without waiting for the first
        // one to finish.
        if (m_disposeCalled) {
            later(std::move(onDisposed));
            return;
        }
        m_disposeCalled = true;
        // This turns away new calls only. Calls already waiting for the start come before the
        // waiter added below, so if the start succeeds they are still issued ahead of "close".
        m_closed = true;
        m_onDisposed = std::move(onDisposed);
        switch (m_start) {
        case Start::notStarted:
        case Start::failed:
            finishDispose();
            return;
        case Start::running:
            sendClose();
            return;
        case Start::starting:
            // Whichever comes first: the start settles, or the wait for it runs out.
            m_startWaiters.push_back([this] {
                if (m_onDisposed) {
                    m_start == Start::running ? sendClose() : finishDispose();
                }
            });
            // A close channel means that the start succeeded in time and "close" is on its way, so
            // the confirm time-out has taken over the wait. If the start failed instead,
            // finishDispose has already run and returns at once.
            after(m_timeouts.reach, [](State& state) {
                if (!state.m_closeChannel) {
                    state.finishDispose();
                }
            });
            return;
        }
    }

private:
    enum class Start { notStarted, starting, running, failed };

    // One issued request, kept until it is settled and has reached the front of m_pending. The
    // command is kept for the time-out's text.
    struct PendingCall {
        std::string command;
        ReplyHandler onReply;
        std::shared_ptr<ReplyChannel<Json>> channel;
        Clock::time_point deadline;
        bool settled = false;
    };

    template <typename Error> static MidiOutcome failed(Error error) {
        return {{}, std::make_exception_ptr(std::move(error))};
    }

    // Work for the owner's loop, dropped once the owner has gone.
    void later(std::function<void()> work) {
        if (!m_gone) {
            m_loop.post([self = weak_from_this(), work = std::move(work)] {
                // m_gone is checked again when the work runs, because the owner may go between
                // posting and running. The locked pointer keeps the state alive even if the work
                // destroys the worker.
                if (const std::shared_ptr<State> state = self.lock(); state && !state->m_gone) {
                    work();
                }
            });
        }
    }

    template <typename Work> void after(std::chrono::milliseconds delay, Work work) {
        if (!m_gone) {
            m_loop.postAfter(delay, [self = weak_from_this(), work = std::move(work)]() mutable {
                if (const std::shared_ptr<State> state = self.lock(); state && !state->m_gone) {
                    work(*state);
                }
            });
        }
    }

    // Delivers a message that a channel carried from the worker's thread, in the owner's loop.
    template <typename Work>
    static void deliver(OwnerLoop& loop, const std::weak_ptr<State>& self, Work work) {
        // Static, with the loop passed in, because this part runs on the worker's thread: the
        // state, including m_gone, is looked at only inside the posted work.
        loop.post([self, work = std::move(work)]() mutable {
            if (const std::shared_ptr<State> state = self.lock(); state && !state->m_gone) {
                work(*state);
            }
        });
    }

    void answerLater(ReplyHandler onReply, MidiOutcome outcome) {
        later([onReply = std::move(onReply), outcome = std::move(outcome)]() mutable {
            onReply(std::move(outcome));
        });
    }

    void beginStart() {
        m_start = Start::starting;
        m_requests = std::make_shared<RequestChannel>();
        m_startChannel = std::make_shared<ReplyChannel<StartMessage>>(
            [&loop = m_loop, self = weak_from_this()](StartMessage message) {
                // An empty message is passed on as a null failure, which settleStart takes as
                // success.
                deliver(loop, self,
                        [message](State& state) { state.settleStart(message ? *message : nullptr); });
            });
        try {
            // The thread is let go before it may end. The Windows thread library hands the record of a
            // thread that is let go after it has ended to the next thread started, while the one that ended
            // may still be on its way out and write into it: the next worker then started without its
            // arguments and crashed.
            std::promise<void> letGo;
            // The thread gets copies of the shared pointers and of the factory, never this, so it
            // can go on after the state has been destroyed.
            std::thread thread([letGoFirst = letGo.get_future(), owner = m_startChannel,
                                requests = m_requests, makeSystem = m_makeSystem]() mutable {
                letGoFirst.wait();
                midi_channels::runWorker(std::move(owner), std::move(requests), std::move(makeSystem));
            });
            thread.detach();
            letGo.set_value();
        } catch (const std::system_error& error) {
            auto failure = std::make_exception_ptr(
                StateError(std::string("Could not start the MIDI worker: ") + error.what()));
            // Even this immediate failure goes through the loop, since beginStart runs inside call
            // and settling here would answer the caller before call returns.
            after(std::chrono::milliseconds(0), [failure](State& state) { state.settleStart(failure); });
            return;
        }
        after(m_timeouts.start, [](State& state) {
            state.settleStart(std::make_exception_ptr(
                TimeoutError("The MIDI worker did not start within " + shown(state.m_timeouts.start))));
        });
    }

    // The first outcome of the start is kept for good; a later one finds the start settled and is dropped.
    void settleStart(std::exception_ptr failure) {
        if (m_start != Start::starting) {
            return;
        }
        m_startChannel->close();
        m_startChannel.reset();
        if (failure) {
            m_start = Start::failed;
            m_startFailure = failure;
        } else {
            m_start = Start::running;
        }
        // The list is taken out before it is run: a waiter's callback can destroy the worker, and
        // shutDown then clears m_startWaiters, which would break a loop over the member itself.
        std::vector<std::function<void()>> waiters;
        waiters.swap(m_startWaiters);
        for (auto& waiter : waiters) {
            waiter();
        }
    }

    void issue(std::string command, Json argument, ReplyHandler onReply,
               std::optional<Clock::time_point> due) {
        auto pending = std::make_shared<PendingCall>();
        pending->command = command;
        pending->onReply = std::move(onReply);
        // The reply time counts from the moment the call may be carried out. With 8 s for a reply,
        // a call due in 3 s gets 11 s, while one without a due time, or with one in the past, gets
        // 8 s from now.
        pending->deadline = std::max(Clock::now(), due.value_or(Clock::time_point())) + m_timeouts.reply;
        // The call is captured weakly because it owns the channel, which holds this callback; a
        // strong pointer would keep both alive in a cycle. A reply whose call has since been
        // dropped finds nothing to lock.
        pending->channel = std::make_shared<ReplyChannel<Json>>(
            [&loop = m_loop, self = weak_from_this(), call = std::weak_ptr(pending)](Json reply) {
                deliver(loop, self, [call, reply = std::move(reply)](State& state) mutable {
                    if (const std::shared_ptr<PendingCall> pendingCall = call.lock()) {
                        state.settle(*pendingCall, outcomeOf(std::move(reply)));
                        state.dropSettled();
                    }
                });
            });
        // A refused request never enters m_pending, so its failure is the only answer it can get.
        if (!m_requests->send({std::move(command), std::move(argument), pending->channel, due})) {
            pending->channel->close();
            answerLater(std::move(pending->onReply), failed(StateError("MIDI worker closed")));
            return;
        }
        // Adding the call after sending is early enough: even an instant reply is handled in the
        // loop, on this same thread, after this method has returned.
        m_pending.push_back(std::move(pending));
        armReplyTimer();
    }

    static MidiOutcome outcomeOf(Json reply) {
        // An "error" entry turns the reply into a failure. A value that is not a string is written
        // out as JSON, with invalid UTF-8 replaced because dump would otherwise throw.
        if (reply.is_object() && reply.contains("error")) {
            const Json& text = reply["error"];
            return failed(StateError(text.is_string()
                                         ? text.get<std::string>()
                                         : text.dump(-1, ' ', false, Json::error_handler_t::replace)));
        }
        return {std::move(reply), nullptr};
    }

    void settle(PendingCall& call, MidiOutcome outcome) {
        if (call.settled) {
            return;
        }
        // The call is marked and its handler taken out before the handler runs, so nothing the
        // handler sets off can answer the same call twice.
        call.settled = true;
        call.channel->close();
        std::exchange(call.onReply, {})(std::move(outcome));
    }

    void dropSettled() {
        // Only the front is removed, which keeps the order of issue. If the second call is settled
        // while the first still waits, its entry stays until the first has gone.
        while (!m_pending.empty() && m_pending.front()->settled) {
            m_pending.pop_front();
        }
    }

    // Every call waits equally long, so the calls time out in the order in which they were issued and one
    // timer, set for the oldest, serves them all.
    void armReplyTimer() {
        // A timer is not cancelled when its call is answered; it fires, finds nothing expired and
        // is set again for the call then at the front.
        if (m_replyTimerSet || m_pending.empty()) {
            return;
        }
        m_replyTimerSet = true;
        // Rounding up keeps the timer from firing just before the deadline: 0.4 ms left becomes 1
        // ms, where rounding down would give 0 and wake the loop over and over. A deadline already
        // past gives a delay of zero.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_pending.front()->deadline - Clock::now());
        after(std::max(left, std::chrono::milliseconds(0)), [](State& state) {
            // Cleared first, because expireReplies ends by setting the next timer, which
            // armReplyTimer refuses while the flag is set.
            state.m_replyTimerSet = false;
            state.expireReplies();
        });
    }

    void expireReplies() {
        const Clock::time_point now = Clock::now();
        // A call is timed out only once it is at the front. An untimed call issued behind a timed
        // one therefore waits for that one to go first, even if its own deadline is earlier.
        while (!m_pending.empty() && (m_pending.front()->settled || m_pending.front()->deadline <= now)) {
            // The call is held here and removed from the queue before it is settled, since its
            // handler may destroy the worker and so clear m_pending.
            const std::shared_ptr<PendingCall> call = std::move(m_pending.front());
            m_pending.pop_front();
            settle(*call, failed(TimeoutError("The MIDI worker did not answer \"" + call->command +
                                              "\" within " + shown(m_timeouts.reply))));
        }
        armReplyTimer();
    }

    void sendClose() {
        m_closeChannel =
            std::make_shared<ReplyChannel<Json>>([&loop = m_loop, self = weak_from_this()](Json) {
                deliver(loop, self, [](State& state) { state.finishDispose(); });
            });
        // A queue that takes no more requests will not answer "close" either, so there is nothing
        // to wait for.
        if (!m_requests->send({"close", nullptr, m_closeChannel})) {
            finishDispose();
            return;
        }
        // The answer and this time-out both lead to finishDispose, and whichever comes second
        // finds m_onDisposed empty.
        after(m_timeouts.confirm, [](State& state) { state.finishDispose(); });
    }

    // The last step of dispose, whatever happened before it.
    void finishDispose() {
        // m_onDisposed doubles as the mark that dispose is still unfinished: it is emptied below,
        // so the several paths that end here report only once.
        if (!m_onDisposed) {
            return;
        }
        if (m_closeChannel) {
            m_closeChannel->close();
        }
        // Calls still in m_pending are left alone and end by a reply or by their time-out.
        endThread();
        later(std::exchange(m_onDisposed, {}));
    }

    // A thread cannot be stopped from outside: it is told to take no more requests. What it still uses it
    // owns together with this object, so it finishes its current system call safely on its own.
    void endThread() {
        // Either may be missing: the start channel is dropped once the start is settled, and the
        // queue does not exist before the first call.
        if (m_startChannel) {
            m_startChannel->close();
        }
        if (m_requests) {
            m_requests->end();
        }
    }

    OwnerLoop& m_loop;
    SystemFactory m_makeSystem;
    MidiWorkerTimeouts m_timeouts;

    Start m_start = Start::notStarted;
    // Kept for good, as every call made after a failed start is answered with it until dispose.
    std::exception_ptr m_startFailure;
    std::shared_ptr<ReplyChannel<StartMessage>> m_startChannel;
    std::vector<std::function<void()>> m_startWaiters;
    std::shared_ptr<RequestChannel> m_requests;

    std::deque<std::shared_ptr<PendingCall>> m_pending; // in the order issued
    bool m_replyTimerSet = false;

    // Set by shutDown when the owner is destroyed and silences everything, whereas m_closed, set
    // by dispose, only refuses new calls and lets pending answers through.
    bool m_gone = false;
    bool m_closed = false;
    bool m_disposeCalled = false;
    std::shared_ptr<ReplyChannel<Json>> m_closeChannel;
    std::function<void()> m_onDisposed;
};

WindowsMidiWorker::WindowsMidiWorker(OwnerLoop& loop, SystemFactory makeSystem, MidiWorkerTimeouts timeouts)
    : m_state(std::make_shared<State>(loop, std::move(makeSystem), timeouts)) {}

// The state may live a little longer than this object when the destructor runs inside one of its
// callbacks, so shutDown has to silence it explicitly.
WindowsMidiWorker::~WindowsMidiWorker() {
    m_state->shutDown();
}

void WindowsMidiWorker::call(std::string command, Json argument, ReplyHandler onReply,
                             std::optional<Clock::time_point> due) {
    m_state->call(std::move(command), std::move(argument), std::move(onReply), due);
}

WindowsMidiWorker::Withdrawn WindowsMidiWorker::withdraw(Clock::time_point from) {
    return m_state->withdraw(from);
}

void WindowsMidiWorker::dispose(std::function<void()> onDisposed) {
    m_state->dispose(std::move(onDisposed));
}

} // namespace vensara
