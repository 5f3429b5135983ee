#pragma once

#include <QCoro/QCoroTask>

#include <utility>

namespace vensara {

// Lets a started step run on by itself once dropped; the step reports its own failures.
inline void unawaited(QCoro::Task<> step) {
    [[maybe_unused]] QCoro::Task<> running = std::move(step);
}

} // namespace vensara
