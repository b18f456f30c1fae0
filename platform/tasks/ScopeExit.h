#pragma once

#include <utility>

namespace vantoro::platform {

// Runs a clean-up when the scope it is declared in ends, by a return or an
// exception; in a coroutine, when its body ends (a task's frame is destroyed
// only once it finished). Only for synchronous clean-ups that cannot throw:
// it runs in a destructor, where a throw ends the process. A clean-up that
// awaits, or that must run at one exact point before a `co_return`, is
// written out where it runs instead.
template <typename CleanUp>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(CleanUp cleanUp) : cleanUp_(std::move(cleanUp)) {}
    ~ScopeExit() { cleanUp_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    CleanUp cleanUp_;
};

}  // namespace vantoro::platform
