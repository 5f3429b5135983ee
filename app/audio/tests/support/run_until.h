#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vensara::test_support {

// Runs the test thread's Qt events until done() holds (true) or the limit has passed (false). A timer wakes
// the loop often, so that a condition another thread makes true is seen without an event of its own.
inline bool runUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    QTimer wake;
    wake.start(5);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace vensara::test_support
