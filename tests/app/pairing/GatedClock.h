#pragma once

#include <memory>
#include <vector>

#include "platform/tasks/PauseState.h"
#include "platform/tasks/SystemClock.h"

namespace vantoro::testing {

// Real time for reads, but a pause ends only when the test says its time has
// come: a deadline can be made to pass at an exact point of an exchange.
class GatedClock final : public platform::Clock {
public:
    uint64_t uptimeNanoseconds() const override { return platform::SystemClock::shared().uptimeNanoseconds(); }
    uint64_t continuousNanoseconds() const override { return platform::SystemClock::shared().continuousNanoseconds(); }
    int64_t wallMilliseconds() const override { return platform::SystemClock::shared().wallMilliseconds(); }

    QCoro::Task<void> pause(std::chrono::nanoseconds, platform::CancellationToken token = {}) override {
        auto state = std::make_shared<platform::PauseState>(token);
        pending_.push_back(state);
        platform::PauseState::Awaiter awaiter{state, [] {}};
        co_await awaiter;
    }

    size_t pendingPauses() const {
        size_t count = 0;
        for (const auto& state : pending_) count += state->isDone() ? 0 : 1;
        return count;
    }

    // Ends every pending pause, as if its deadline had passed; call from an
    // event-loop turn.
    void elapse() {
        auto pending = std::move(pending_);
        for (const auto& state : pending) {
            if (!state->isDone()) state->fire();
        }
    }

private:
    std::vector<std::shared_ptr<platform::PauseState>> pending_;
};

}  // namespace vantoro::testing
