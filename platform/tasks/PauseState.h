#pragma once

#include <coroutine>
#include <functional>
#include <memory>

#include "platform/tasks/CancellationToken.h"

namespace vantoro::platform {

// The suspended side of one pause: resumed exactly once, either when its time
// has come or when its token is cancelled. Resumption is always posted to the
// main event loop so a cancel() call never runs the paused task inside itself;
// a pause whose time has come resumes within the turn that fires it.
class PauseState : public std::enable_shared_from_this<PauseState> {
public:
    explicit PauseState(CancellationToken token) : token_(std::move(token)) {}

    // Awaiter of the pause; `arm` is called once the coroutine is suspended and
    // must arrange a later call of `fire()`.
    struct Awaiter {
        std::shared_ptr<PauseState> state;
        std::function<void()> arm;
        bool await_ready() const { return state->token_.isCancelled(); }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const;
    };

    // Resumes the paused task now; call only from an event-loop turn.
    void fire();
    // Resumes, on the calling (main) thread, every cancelled pause whose
    // posted resumption no event-loop turn has reached yet. For the end of
    // the application, where no loop turn follows: a task cancelled just
    // before unwinds instead of being abandoned suspended at exit.
    static void resumeCancelledNow();
    bool isDone() const { return done_; }
    // Called when the pause is cancelled before it fired.
    std::function<void()> onCancelled;

private:
    void resume(bool cancelled);  // posted resumption, for cancellation

    CancellationToken token_;
    CancellationToken::Registration registration_;
    std::coroutine_handle<> handle_;
    bool done_ = false;
    bool cancelled_ = false;
};

}  // namespace vantoro::platform
