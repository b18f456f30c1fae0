#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/TaskCompletion.h"

namespace vantoro::platform {

// An unstructured task on the main thread. The body receives the task's
// cancellation token and checks it where it must stop; cancel() only sets it.
class MainTask {
public:
    using Body = std::function<QCoro::Task<void>(CancellationToken)>;

    // Starts `body` on the main thread (posted there when called from another thread).
    static MainTask start(Body body);

    MainTask() = default;

    void cancel() const;
    bool isCancelled() const;
    bool isFinished() const;
    // The exception the body ended with, if any; tasks never swallow errors silently.
    std::exception_ptr error() const;
    CancellationToken token() const;
    // co_await task.ended(): resumes once the body has ended (at once when
    // it has). Only for a started task.
    TaskCompletion::Awaiter ended() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vantoro::platform
