#include "tests/support/HeldSystemClock.h"

#include <algorithm>

#include "platform/tasks/SystemClock.h"
#include "platform/tasks/UptimePause.h"

namespace vantoro::testing {

void HeldSystemClock::Holds::take() {
    std::lock_guard guard(lock);
    if (marks++ == 0) since = std::chrono::steady_clock::now();
}

void HeldSystemClock::Holds::release() {
    std::lock_guard guard(lock);
    if (marks == 0 || --marks > 0) return;
    total += std::min<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - *since, kHoldLimit);
    since.reset();
}

// A hold still under way counts up to its limit; beyond it time moves again.
std::chrono::nanoseconds HeldSystemClock::Holds::held() {
    std::lock_guard guard(lock);
    if (!since) return total;
    return total + std::min<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - *since, kHoldLimit);
}

namespace {

uint64_t uptimeHeldFor(const platform::QueueWaitFreeClock& base, HeldSystemClock::Holds& holds) {
    return base.uptimeNanoseconds() - static_cast<uint64_t>(holds.held().count());
}

}  // namespace

uint64_t HeldSystemClock::uptimeNanoseconds() const { return uptimeHeldFor(*base_, *holds_); }

uint64_t HeldSystemClock::continuousNanoseconds() const {
    return base_->continuousNanoseconds() - static_cast<uint64_t>(holds_->held().count());
}

int64_t HeldSystemClock::wallMilliseconds() const { return platform::SystemClock::shared().wallMilliseconds(); }

QCoro::Task<void> HeldSystemClock::pause(std::chrono::nanoseconds duration, platform::CancellationToken token) {
    const uint64_t deadline = uptimeNanoseconds() + static_cast<uint64_t>(std::max<int64_t>(0, duration.count()));
    // The pause keeps the holds, not the clock: it may end after the clock is gone.
    return platform::pauseUntilUptime([base = base_, holds = holds_] { return uptimeHeldFor(*base, *holds); }, deadline,
                                      std::move(token));
}

platform::OutsideWait HeldSystemClock::outsideWait() {
    holds_->take();
    return platform::OutsideWait([holds = holds_] { holds->release(); });
}

}  // namespace vantoro::testing
