#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/tasks/SystemClock.h"

namespace vantoro::testing {

// The system clock, with a wall time that the test can set ahead: the
// minutes an owner leaves a question waiting pass at once, while uptime,
// pauses and the website double's own clock stay real.
class ShiftedWallClock final : public platform::Clock {
public:
    uint64_t uptimeNanoseconds() const override { return system().uptimeNanoseconds(); }
    uint64_t continuousNanoseconds() const override { return system().continuousNanoseconds(); }
    int64_t wallMilliseconds() const override { return system().wallMilliseconds() + shift_.load(); }
    QCoro::Task<void> pause(std::chrono::nanoseconds duration, platform::CancellationToken token = {}) override {
        return system().pause(duration, std::move(token));
    }

    // Wall time runs `ahead` of the system's from now on; read from any thread.
    void runAhead(std::chrono::milliseconds ahead) { shift_.store(ahead.count()); }

private:
    static platform::SystemClock& system() { return platform::SystemClock::shared(); }

    std::atomic<int64_t> shift_{0};
};

}  // namespace vantoro::testing
