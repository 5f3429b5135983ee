#pragma once

#include "json.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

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

struct Request {
    std::string command;
    Json argument;
    std::shared_ptr<ReplyChannel<Json>> reply; // none: the request wants no answer
};

// The worker's requests in arrival order. Once ended it takes nothing more and hands nothing more out.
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

    std::optional<Request> receive() {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [this] { return m_ended || !m_requests.empty(); });
        if (m_ended) {
            return std::nullopt;
        }
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        return request;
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
