#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "platform/tasks/MainQueue.h"
#include "platform/tasks/PauseState.h"
#include "platform/tasks/SystemClock.h"

namespace vantoro::testing {

// An uptime that only the test moves on: a pause ends only when advance()
// has brought its deadline, so a 60-second timer ticks, and a 10-second
// check ends, exactly when the test says, however long the real requests
// in between take. Wall time stays real, so the website's envelope time
// check holds.
class SteppedClock final : public platform::Clock {
public:
    uint64_t uptimeNanoseconds() const override { return start_ + offset_; }
    uint64_t continuousNanoseconds() const override { return start_ + offset_; }
    int64_t wallMilliseconds() const override { return platform::SystemClock::shared().wallMilliseconds(); }

    QCoro::Task<void> pause(std::chrono::nanoseconds duration, platform::CancellationToken token = {}) override {
        auto state = std::make_shared<platform::PauseState>(token);
        waiting_.emplace_back(uptimeNanoseconds() + static_cast<uint64_t>(duration.count()), state);
        platform::PauseState::Awaiter awaiter{state, [] {}};
        co_await awaiter;
    }

    // Moves uptime on by `duration`; in the next turn of the event loop the
    // pauses whose deadline has come end, earliest first.
    void advance(std::chrono::nanoseconds duration) {
        offset_ += static_cast<uint64_t>(duration.count());
        ++advancesAhead_;
        platform::MainQueue::async([this] {
            --advancesAhead_;
            endDuePauses();
        });
    }
    // An advance whose due pauses have not ended yet.
    bool advancing() const { return advancesAhead_ > 0; }
    // Whether a pause that has not ended ends exactly `duration` from now:
    // one begun for `duration` since the last advance.
    bool pauseEndsIn(std::chrono::nanoseconds duration) const {
        const uint64_t deadline = uptimeNanoseconds() + static_cast<uint64_t>(duration.count());
        return std::any_of(waiting_.begin(), waiting_.end(),
                           [&](const auto& entry) { return entry.first == deadline && !entry.second->isDone(); });
    }

private:
    void endDuePauses() {
        const uint64_t now = uptimeNanoseconds();
        std::vector<std::pair<uint64_t, std::shared_ptr<platform::PauseState>>> due;
        std::erase_if(waiting_, [&](const auto& entry) {
            if (entry.second->isDone()) return true;
            if (entry.first > now) return false;
            due.push_back(entry);
            return true;
        });
        std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [deadline, state] : due) {
            if (!state->isDone()) state->fire();
        }
    }

    const uint64_t start_ = platform::SystemClock::shared().uptimeNanoseconds();
    uint64_t offset_ = 0;
    int advancesAhead_ = 0;
    std::vector<std::pair<uint64_t, std::shared_ptr<platform::PauseState>>> waiting_;
};

}  // namespace vantoro::testing
