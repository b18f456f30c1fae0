#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include "platform/tasks/TaskCompletion.h"

namespace vantoro::shell {

// An unstructured main-thread task whose end later tasks can wait for: every
// new capture task first waits for the one it replaces, and quitting waits
// for the capture stop and the website notice. Its body never fails; an
// error it ends with is swallowed only after the body chose to let it pass,
// so bodies catch what they expect.
class ShellTask {
public:
    using Body = std::function<QCoro::Task<void>()>;

    // Queues `body` on the main thread's event loop.
    static ShellTask start(Body body);

    bool isFinished() const;

    // co_await task.finished(): resumes once the body has ended, at once
    // when it already has.
    platform::TaskCompletion::Awaiter finished() const { return end_.wait(); }

private:
    // Only start() makes one: a task that never ran must not be awaited.
    ShellTask() = default;
    platform::TaskCompletion end_;
};

}  // namespace vantoro::shell
