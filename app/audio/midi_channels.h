#pragma once

#include "json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How the owner and the MIDI worker's thread reach each other: by messages, the one thing they share.
namespace vensara::midi_channels {

// Carries the first message sent on it to the owner; closing it drops that message and every later one.
// Delivery happens under the lock, so once close() has returned nothing reaches the owner's loop through it.
template <typename Message> class ReplyChannel {
public:
    explicit ReplyChannel(std::function<void(Message)> deliver)
        : m_deliver(std::move(deliver)) {}

    void send(Message message) {
        std::lock_guard lock(m_mutex);
        if (m_deliver) {
            std::exchange(m_deliver, {})(std::move(message));
        }
    }

    void close() {
        std::lock_guard lock(m_mutex);
        m_deliver = {};
    }

private:
    std::mutex m_mutex;
    std::function<void(Message)> m_deliver;
};

using Clock = std::chrono::steady_clock;

struct Request {
    std::string command;
    Json argument;
    std::shared_ptr<ReplyChannel<Json>> reply; // none: the request wants no answer
    // Not handed out before this time; none: as soon as it is first in line.
    std::optional<Clock::time_point> due;
};

// What a withdrawal took back: the requests due after `sentUpTo`, in arrival order. Every timed request
// due by then has been or will be handed out.
struct Withdrawn {
    Clock::time_point sentUpTo;
    std::vector<Request> requests;
};

// The worker's requests in arrival order, a timed one held back (with all behind it) until it is due, so
// that timed sends keep their order with everything around them. Once ended it takes nothing more and hands
// nothing more out.
class RequestChannel {
public:
    bool send(Request request) {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended) {
                return false;
            }
            m_requests.push_back(std::move(request));
        }
        m_arrived.notify_one();
        return true;
    }

    // Waits for the first request and, when it is timed, until it is due (or until a withdrawal or the end
    // wakes it).
    std::optional<Request> receive() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_ended) {
                return std::nullopt;
            }
            if (m_requests.empty()) {
                m_arrived.wait(lock);
                continue;
            }
            const std::optional<Clock::time_point> due = m_requests.front().due;
            if (due && Clock::now() < *due) {
                m_arrived.wait_until(lock, *due);
                continue;
            }
            Request request = std::move(m_requests.front());
            m_requests.pop_front();
            return request;
        }
    }

    // Takes back the timed requests due after `from` or after now, whichever is later; the others stay.
    Withdrawn withdraw(Clock::time_point from) {
        Withdrawn withdrawn;
        {
            std::lock_guard lock(m_mutex);
            // Read under the lock: a request the worker has taken was due by then.
            withdrawn.sentUpTo = std::max(from, Clock::now());
            std::deque<Request> kept;
            for (Request& request : m_requests) {
                if (request.due && *request.due > withdrawn.sentUpTo) {
                    withdrawn.requests.push_back(std::move(request));
                } else {
                    kept.push_back(std::move(request));
                }
            }
            m_requests.swap(kept);
        }
        m_arrived.notify_one();
        return withdrawn;
    }

    void end() {
        std::deque<Request> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            dropped.swap(m_requests);
        }
        m_arrived.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Request> m_requests;
    bool m_ended = false;
};

// The worker's first message: it is ready for requests, or its MIDI system could not be made.
using StartMessage = std::optional<std::exception_ptr>;

} // namespace vensara::midi_channels
