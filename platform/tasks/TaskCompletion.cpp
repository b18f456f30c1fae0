#include "platform/tasks/TaskCompletion.h"

namespace vantoro::platform {

void TaskCompletion::complete() {
    if (state_->done) return;
    state_->done = true;
    // A resumed waiter may wait again on something else; it never finds this list half-walked.
    auto waiters = std::move(state_->waiters);
    for (auto waiter : waiters) waiter.resume();
}

}  // namespace vantoro::platform
