#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace vensara::test_support {

// Work meant for a worker thread, run at once in the test's thread.
inline QCoro::Task<void> atOnce(std::function<void()> work) {
    work();
    co_return;
}

} // namespace vensara::test_support
