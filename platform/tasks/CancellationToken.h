#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vantoro::platform {

// Thrown by a pause or a cancellation check once the task's token is cancelled.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The task was cancelled.") {}
};

// Shared cancellation flag of one unstructured task. Copies share one state;
// callbacks registered with onCancel run once, on the thread that cancels.
class CancellationToken {
public:
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept = default;
        Registration& operator=(Registration&&) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class CancellationToken;
        struct State;
        Registration(std::shared_ptr<State> state, uint64_t id);
        void reset();
        std::shared_ptr<State> state_;
        uint64_t id_ = 0;
    };

    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws CancellationError when cancelled.
    void checkCancellation() const;
    // Runs `callback` when the token is cancelled (at once if it already is).
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

private:
    std::shared_ptr<Registration::State> state_;
};

}  // namespace vantoro::platform
