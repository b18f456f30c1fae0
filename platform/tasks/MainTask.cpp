#include "platform/tasks/MainTask.h"

#include <atomic>

#include <QCoreApplication>
#include <QThread>

#include "platform/tasks/MainQueue.h"

namespace vantoro::platform {

struct MainTask::State {
    CancellationToken token;
    std::atomic<bool> finished = false;
    std::exception_ptr error;
    TaskCompletion end;
};

namespace {

QCoro::Task<void> runBody(MainTask::Body body, std::shared_ptr<void> keep, CancellationToken token,
                          std::function<void(std::exception_ptr)> finish) {
    std::exception_ptr error;
    try {
        co_await body(token);
    } catch (...) {
        error = std::current_exception();
    }
    finish(error);
    (void)keep;
}

}  // namespace

MainTask MainTask::start(Body body) {
    MainTask task;
    task.state_ = std::make_shared<State>();
    auto state = task.state_;
    auto launch = [state, body = std::move(body)]() mutable {
        // Dropping the returned Task detaches the coroutine; it runs to its end.
        runBody(std::move(body), state, state->token, [state](std::exception_ptr error) {
            state->error = error;
            state->finished = true;
            state->end.complete();
        });
    };
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        MainQueue::async(std::move(launch));
    } else {
        launch();
    }
    return task;
}

void MainTask::cancel() const {
    if (state_) state_->token.cancel();
}

bool MainTask::isCancelled() const { return state_ && state_->token.isCancelled(); }

bool MainTask::isFinished() const { return state_ && state_->finished; }

std::exception_ptr MainTask::error() const { return state_ ? state_->error : nullptr; }

CancellationToken MainTask::token() const { return state_ ? state_->token : CancellationToken(); }

TaskCompletion::Awaiter MainTask::ended() const { return state_->end.wait(); }

}  // namespace vantoro::platform
