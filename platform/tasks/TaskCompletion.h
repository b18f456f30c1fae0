#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace vantoro::platform {

// A one-shot event that main-thread coroutines wait for: the end of a task
// that several callers share. Copies share one state. Main thread only.
class TaskCompletion {
    struct State {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    TaskCompletion() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->done; }
    // Marks the event done and resumes every waiter, in the order they came;
    // later calls do nothing.
    void complete();

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> waiter) const { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    // co_await completion.wait(): resumes once complete() ran, at once when it has.
    Awaiter wait() const { return Awaiter{state_}; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace vantoro::platform
