#include "native/App/shell/ShellTask.h"

#include <cstdio>
#include <exception>

#include <QCoreApplication>
#include <QTimer>

namespace vantoro::shell {
namespace {

QCoro::Task<void> runToEnd(ShellTask::Body body, std::shared_ptr<ShellTask::State> state) {
    try {
        co_await body();
    } catch (const std::exception& error) {
        // A body that lets an error through still ends: nobody waiting on it
        // may hang. The error is reported, never dropped unseen.
        std::fprintf(stderr, "VantoroMac: a task ended with an error: %s\n", error.what());
    }
    state->done = true;
    auto waiters = std::move(state->waiters);
    for (auto waiter : waiters) waiter.resume();
}

}  // namespace

ShellTask ShellTask::start(Body body) {
    ShellTask task;
    task.state_ = std::make_shared<State>();
    // Queued like any main-thread task: the caller finishes what it is doing
    // (answering a terminate request, say) before the body begins. Dropping
    // the returned coroutine detaches it; it runs to its end.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [body = std::move(body), state = task.state_]() mutable { runToEnd(std::move(body), state); });
    return task;
}

bool ShellTask::isFinished() const { return !state_ || state_->done; }

bool ShellTask::Finished::await_ready() const noexcept { return !state || state->done; }

void ShellTask::Finished::await_suspend(std::coroutine_handle<> waiter) const { state->waiters.push_back(waiter); }

}  // namespace vantoro::shell
