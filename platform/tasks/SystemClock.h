#pragma once

#include "platform/tasks/Clock.h"

namespace vantoro::platform {

// Real time from the kernel's clocks; pauses are Qt timers on the calling thread.
class SystemClock final : public Clock {
public:
    uint64_t uptimeNanoseconds() const override;
    uint64_t continuousNanoseconds() const override;
    int64_t wallMilliseconds() const override;
    QCoro::Task<void> pause(std::chrono::nanoseconds duration, CancellationToken token = {}) override;

    static SystemClock& shared();
};

}  // namespace vantoro::platform
