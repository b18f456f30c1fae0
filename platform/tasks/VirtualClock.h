#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/tasks/Clock.h"
#include "platform/tasks/OutsideWaitMarks.h"

namespace vantoro::platform {

class PauseState;

// Virtual time for tests. A pause never waits for real time: once the event
// loop has run the work queued before it, time jumps to the earliest pending
// deadline and that pause resumes. A 120-second deadline takes microseconds.
// While an outside wait is marked (outsideWait()), time stands still instead:
// pauses due at the present still resume, later ones wait for the event loop
// to take in the real events until the last mark is released, or until every
// mark has held time for `outsideWaitLimit` of real time. A slow child thus
// never runs its waiter's budget out, and a hung one still ends in the
// waiter's own time-out.
class VirtualClock final : public Clock {
public:
    // Long enough for any sanitized child on a loaded machine.
    static constexpr std::chrono::seconds kOutsideWaitLimit{60};

    // A shorter `outsideWaitLimit` lets a test see the limit without waiting a minute.
    explicit VirtualClock(std::chrono::nanoseconds outsideWaitLimit = kOutsideWaitLimit);

    uint64_t uptimeNanoseconds() const override { return uptime_; }
    uint64_t continuousNanoseconds() const override { return uptime_ + sleptNanoseconds_; }
    int64_t wallMilliseconds() const override;
    QCoro::Task<void> pause(std::chrono::nanoseconds duration, CancellationToken token = {}) override;
    // Time moves on by `duration` at once; nothing waits.
    void block(std::chrono::nanoseconds duration) override { advance(duration); }
    OutsideWait outsideWait() override;

    // Moves time forward without resuming anything; pending pauses whose
    // deadline has passed resume at their next turn, a turn parked behind an
    // outside wait included.
    void advance(std::chrono::nanoseconds duration);
    // Time that passes on the wall and continuous clocks only, as while the Mac sleeps.
    void sleep(std::chrono::nanoseconds duration);
    void setWallMilliseconds(int64_t milliseconds);
    size_t pendingPauses() const { return waiters_.size(); }
    // How long each pending pause has still to wait, the earliest first.
    std::vector<std::chrono::nanoseconds> pendingDelays() const;
    // Marks not yet released, whether or not they still hold time.
    size_t heldOutsideWaits() const { return outsideWaits_->taken(); }

private:
    static constexpr int kSettleRounds = 8;
    void queueTurn(int settleRounds);
    void resumeEarliest(int settleRounds, uint64_t movesSeen);
    void resumeParkedTurns();
    void resumeParkedTurnsAt(OutsideWaitMarks::RealTime until);

    // Read from any thread (a write queue stamps its records, an encoder its
    // frames); moved on by the main thread only.
    std::atomic<uint64_t> uptime_;
    std::atomic<uint64_t> sleptNanoseconds_ = 0;
    std::atomic<int64_t> wallBase_;
    uint64_t sequence_ = 0;
    // How often a turn has moved time on; a turn counts its settle rounds
    // from the last move it saw.
    uint64_t timeMoves_ = 0;
    size_t staleTurns_ = 0;
    // Turns that would have moved time on while an outside wait was marked.
    size_t parkedTurns_ = 0;
    // Released from any thread, and possibly after the clock is gone.
    std::shared_ptr<OutsideWaitMarks> outsideWaits_;
    // When the parked turns are due to go on though marks are still held.
    std::optional<OutsideWaitMarks::RealTime> parkedUntil_;
    std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<PauseState>> waiters_;
    // Queued turns outlive a clock that tests destroy early; they check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantoro::platform
