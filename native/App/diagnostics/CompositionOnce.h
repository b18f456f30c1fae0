#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace vantoro::NativeFullscreenCompositionProbe {

// Lets exactly one of several racing completions (the framework's answer, a
// time-out) resume one suspended request. `finish` takes the waiting
// continuation out under the lock and resumes it after releasing the lock;
// every later call finds nothing and does nothing.
template <typename Value>
class CompositionOnce {
public:
    using Result = std::variant<Value, std::exception_ptr>;

    // Awaited once by the request's coroutine; finished results before the
    // suspension are kept and resume it at once.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<CompositionOnce> once) : once_(std::move(once)) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle) { return once_->suspend(handle); }
        Value await_resume() {
            auto result = once_->take();
            if (auto* error = std::get_if<std::exception_ptr>(&result)) std::rethrow_exception(*error);
            return std::move(std::get<Value>(result));
        }

    private:
        std::shared_ptr<CompositionOnce> once_;
    };

    void finish(Result result) {
        std::coroutine_handle<> waiting;
        {
            std::lock_guard guard(lock_);
            if (finished_) return;
            finished_ = true;
            result_ = std::move(result);
            waiting = std::exchange(continuation_, nullptr);
        }
        if (waiting) waiting.resume();
    }

private:
    // False when a result is already there: the caller goes on without suspending.
    bool suspend(std::coroutine_handle<> handle) {
        std::lock_guard guard(lock_);
        if (finished_) return false;
        continuation_ = handle;
        return true;
    }
    Result take() {
        std::lock_guard guard(lock_);
        return std::move(*result_);
    }

    std::mutex lock_;
    std::coroutine_handle<> continuation_;
    bool finished_ = false;
    std::optional<Result> result_;
};

}  // namespace vantoro::NativeFullscreenCompositionProbe
