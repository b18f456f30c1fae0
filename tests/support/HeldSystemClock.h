#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/tasks/Clock.h"
#include "platform/tasks/QueueWaitFreeClock.h"

namespace vantoro::testing {

// The system clock for a suite that needs real time (a website double's
// replies) yet runs the capture, whose local audio guard waits for a real
// child: like the virtual clock, its uptime stands still while an outside
// wait is marked, for at most `kHoldLimit` of its own time per hold, and it
// leaves out the time the test's main thread waited for a CPU, as the
// programs the tests start do (QueueWaitFreeClock). So the guard's and the
// capture start's budgets measure the product's own time, not a sanitized
// child's start or a starved event loop on a loaded machine, and a hung
// child still ends in the guard's own time-out. Wall time leaves out the
// same time, so that it advances with the continuous clock, as the
// transport's replay check requires; the website double allows minutes of
// skew. Pauses run on real timers and last their whole duration of this
// clock's uptime.
class HeldSystemClock final : public platform::Clock {
public:
    static constexpr std::chrono::seconds kHoldLimit{60};

    uint64_t uptimeNanoseconds() const override;
    uint64_t continuousNanoseconds() const override;
    int64_t wallMilliseconds() const override;
    QCoro::Task<void> pause(std::chrono::nanoseconds duration, platform::CancellationToken token = {}) override;
    platform::OutsideWait outsideWait() override;

    // The marks held and the time of the base clock they held uptime, so
    // that a hold leaves out no time the base already left out; shared with
    // the marks, which may be released from any thread, and with the pauses,
    // both of which may outlive the clock.
    struct Holds {
        // The base clock's uptime.
        using BaseTime = std::chrono::nanoseconds;

        std::mutex lock;
        size_t marks = 0;
        std::optional<BaseTime> since;
        std::chrono::nanoseconds total{0};

        void take(BaseTime now);
        void release(BaseTime now);
        std::chrono::nanoseconds held(BaseTime now);
    };

private:
    std::shared_ptr<Holds> holds_ = std::make_shared<Holds>();
    // Shared with the pauses, which may outlive the clock.
    std::shared_ptr<platform::QueueWaitFreeClock> base_ = std::make_shared<platform::QueueWaitFreeClock>();
};

}  // namespace vantoro::testing
