#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/tasks/MainQueue.h"
#include "platform/tasks/SerialQueue.h"

namespace vantoro::platform {

// co_await SerialQueueCall<T>{queue, work}: runs `work` on `queue`, after
// whatever was handed over before, and resumes the awaiting main-thread
// coroutine on the main thread with its result or its exception. This is
// how a main-thread caller waits for a component whose state lives on a
// serial queue of its own. The queue must outlive the call.
template <typename T>
class SerialQueueCall {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };

public:
    SerialQueueCall(SerialQueue& queue, std::function<T()> work)
        : queue_(queue), work_(std::move(work)), outcome_(std::make_shared<Outcome>()) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        queue_.async([work = std::move(work_), outcome = outcome_, waiter] {
            try {
                if constexpr (std::is_void_v<T>) {
                    work();
                    outcome->value = true;
                } else {
                    outcome->value = work();
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            MainQueue::async([waiter] { waiter.resume(); });
        });
    }
    T await_resume() {
        if (outcome_->error) std::rethrow_exception(outcome_->error);
        if constexpr (!std::is_void_v<T>) return std::move(*outcome_->value);
    }

private:
    SerialQueue& queue_;
    std::function<T()> work_;
    std::shared_ptr<Outcome> outcome_;
};

}  // namespace vantoro::platform
