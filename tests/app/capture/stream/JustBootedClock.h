#pragma once

#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/tasks/VirtualClock.h"

namespace vantoro::testing {

// The test's virtual clock with its uptime counted from the moment this clock
// is made, as on a Mac booted just then. Seconds near the virtual clock's own
// start of 1,000 s are multiples of 2^-43, so no difference of two is exactly
// 0.15 or -0.05; seconds near 0 keep the bits that let one land on such a
// limit. Pauses, outside waits and the wall clock are the virtual clock's.
class JustBootedClock final : public platform::Clock {
public:
    explicit JustBootedClock(platform::VirtualClock& base) : base_(base), boot_(base.uptimeNanoseconds()) {}

    uint64_t uptimeNanoseconds() const override { return base_.uptimeNanoseconds() - boot_; }
    uint64_t continuousNanoseconds() const override { return base_.continuousNanoseconds() - boot_; }
    int64_t wallMilliseconds() const override { return base_.wallMilliseconds(); }
    QCoro::Task<void> pause(std::chrono::nanoseconds duration, platform::CancellationToken token = {}) override {
        return base_.pause(duration, std::move(token));
    }
    void block(std::chrono::nanoseconds duration) override { base_.block(duration); }
    platform::OutsideWait outsideWait() override { return base_.outsideWait(); }

private:
    platform::VirtualClock& base_;
    const uint64_t boot_;
};

}  // namespace vantoro::testing
