#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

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

    struct State {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // co_await task.finished(): resumes once the body has ended, at once
    // when it already has.
    struct Finished {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter) const;
        void await_resume() const noexcept {}
    };
    Finished finished() const { return Finished{state_}; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace vantoro::shell
