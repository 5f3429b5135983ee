#pragma once

#include "errors.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace vensara::test_support {

// The outcome of a task that the test started: set once the task has finished.
template <typename T> struct TaskResult {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool done = false;
    std::optional<Value> value;
    std::optional<std::string> failure; // the failure's text form
};

template <typename T> QCoro::Task<> collectInto(QCoro::Task<T> task, std::shared_ptr<TaskResult<T>> result) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result->value = true;
        } else {
            result->value = co_await std::move(task);
        }
    } catch (const VensaraError& error) {
        result->failure = error.textForm();
    } catch (const std::exception& error) {
        result->failure = std::string("unexpected: ") + error.what();
    }
    result->done = true;
}

// Starts following the task; its result fills in as the loop runs it.
template <typename T> std::shared_ptr<TaskResult<T>> follow(QCoro::Task<T> task) {
    auto result = std::make_shared<TaskResult<T>>();
    collectInto(std::move(task), result);
    return result;
}

} // namespace vensara::test_support
