#include "native/App/shell/base/ShellTask.h"

#include <cstdio>
#include <exception>

#include <QCoreApplication>
#include <QTimer>

namespace vantoro::shell {
namespace {

QCoro::Task<void> runToEnd(ShellTask::Body body, platform::TaskCompletion end) {
    try {
        co_await body();
    } catch (const std::exception& error) {
        // A body that lets an error through still ends: nobody waiting on it
        // may hang. The error is reported, never dropped unseen.
        std::fprintf(stderr, "VantoroMac: a task ended with an error: %s\n", error.what());
    }
    end.complete();
}

}  // namespace

ShellTask ShellTask::start(Body body) {
    ShellTask task;
    // Queued like any main-thread task: the caller finishes what it is doing
    // (answering a terminate request, say) before the body begins. Dropping
    // the returned coroutine detaches it; it runs to its end.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [body = std::move(body), end = task.end_]() mutable { runToEnd(std::move(body), end); });
    return task;
}

bool ShellTask::isFinished() const { return end_.isDone(); }

}  // namespace vantoro::shell
