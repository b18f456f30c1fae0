#pragma once

#include <utility>

#include <QCoro/QCoroTask>

namespace vantoro::testing {

// Runs a coroutine to completion on the test's event loop and returns its
// value (or rethrows its exception).
template <typename T>
T runTask(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

}  // namespace vantoro::testing
