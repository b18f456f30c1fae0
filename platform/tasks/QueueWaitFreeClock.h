#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/tasks/Clock.h"

namespace vantoro::platform {

// The system clock less the time this process's main thread has spent ready
// to run but waiting for a CPU (the scheduler's run-queue delay). A child
// program that the tests start runs on it, so that its bounded waits measure
// its own work and waits, not a loaded machine's queue; uptime only ever lags
// real time. Wall time lags the system's by as much, so that wall and
// continuous time advance together.
class QueueWaitFreeClock final : public Clock {
public:
    // Nanoseconds the main thread has waited for a CPU so far; empty when unknown.
    using QueueWait = std::function<std::optional<uint64_t>()>;

    explicit QueueWaitFreeClock(QueueWait queueWait = mainThreadQueueWait);

    uint64_t uptimeNanoseconds() const override;
    uint64_t continuousNanoseconds() const override;
    int64_t wallMilliseconds() const override;
    QCoro::Task<void> pause(std::chrono::nanoseconds duration, CancellationToken token = {}) override;

    // The kernel's count for the main thread (/proc/self/schedstat).
    static std::optional<uint64_t> mainThreadQueueWait();

private:
    // Waited since this clock began; a failed read counts what was last read.
    uint64_t waited() const;

    QueueWait queueWait_;
    uint64_t base_;
    // Read from any thread. The latest of each reading, so that a wait counted
    // between reading the system clock and the queue never moves time back.
    mutable std::atomic<uint64_t> lastWaited_{0};
    mutable std::atomic<uint64_t> lastUptime_{0};
    mutable std::atomic<uint64_t> lastContinuous_{0};
    mutable std::atomic<int64_t> lastWall_{0};
};

}  // namespace vantoro::platform
