#include "platform/tasks/PauseState.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/tasks/PauseEndHooks.h"
#include "platform/tasks/WorkReceiver.h"

namespace vantoro::platform {
namespace {

// Cancelled pauses post their resumptions here rather than to the
// application, so the resumptions can be told apart from the rest of the
// queue once the loop has ended.
WorkReceiver& resumptionReceiver() {
    static WorkReceiver& receiver = WorkReceiver::createOnMainThread();
    return receiver;
}

}  // namespace

void PauseState::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    state->handle_ = handle;
    std::weak_ptr<PauseState> weak = state;
    state->registration_ = state->token_.onCancel([weak] {
        if (auto self = weak.lock()) self->resume(true);
    });
    if (!state->done_) arm();
}

void PauseState::Awaiter::await_resume() const {
    if (state->cancelled_ || state->token_.isCancelled()) throw CancellationError();
}

// Fired from an event-loop turn (a timer or the virtual clock): the task goes
// on at once, after the main thread has taken in what happened meanwhile.
void PauseState::fire() {
    if (done_) return;
    done_ = true;
    PauseEndHooks::run();
    auto self = shared_from_this();
    self->handle_.resume();
}

void PauseState::resume(bool cancelled) {
    if (done_) return;
    done_ = true;
    cancelled_ = cancelled;
    if (cancelled && onCancelled) onCancelled();
    auto self = shared_from_this();
    resumptionReceiver().post([self] { self->handle_.resume(); });  // a cancellation may come from any thread
}

void PauseState::resumeCancelledNow() { QCoreApplication::sendPostedEvents(&resumptionReceiver(), WorkReceiver::eventType()); }

}  // namespace vantoro::platform
