#include "tests/support/HeldSystemClock.h"

#include <algorithm>

#include "platform/tasks/UptimePause.h"

namespace vantoro::testing {

void HeldSystemClock::Holds::take(BaseTime now) {
    std::lock_guard guard(lock);
    if (marks++ == 0) since = now;
}

void HeldSystemClock::Holds::release(BaseTime now) {
    std::lock_guard guard(lock);
    if (marks == 0 || --marks > 0) return;
    total += std::min<std::chrono::nanoseconds>(now - *since, kHoldLimit);
    since.reset();
}

// A hold still under way counts up to its limit; beyond it time moves again.
std::chrono::nanoseconds HeldSystemClock::Holds::held(BaseTime now) {
    std::lock_guard guard(lock);
    if (!since) return total;
    return total + std::min<std::chrono::nanoseconds>(now - *since, kHoldLimit);
}

namespace {

HeldSystemClock::Holds::BaseTime baseUptime(const platform::QueueWaitFreeClock& base) {
    return std::chrono::nanoseconds(base.uptimeNanoseconds());
}

// The base clock's reading less the holds as they stood at its uptime `now`.
uint64_t lessHeld(uint64_t reading, HeldSystemClock::Holds::BaseTime now, HeldSystemClock::Holds& holds) {
    return reading - static_cast<uint64_t>(holds.held(now).count());
}

uint64_t uptimeHeldFor(const platform::QueueWaitFreeClock& base, HeldSystemClock::Holds& holds) {
    const auto now = baseUptime(base);
    return lessHeld(static_cast<uint64_t>(now.count()), now, holds);
}

}  // namespace

uint64_t HeldSystemClock::uptimeNanoseconds() const { return uptimeHeldFor(*base_, *holds_); }

uint64_t HeldSystemClock::continuousNanoseconds() const {
    const auto now = baseUptime(*base_);
    return lessHeld(base_->continuousNanoseconds(), now, *holds_);
}

// Wall time leaves out what uptime leaves out, so the two advance together,
// as they do on a machine whose clock nobody sets.
int64_t HeldSystemClock::wallMilliseconds() const {
    const auto now = baseUptime(*base_);
    return base_->wallMilliseconds() - std::chrono::duration_cast<std::chrono::milliseconds>(holds_->held(now)).count();
}

QCoro::Task<void> HeldSystemClock::pause(std::chrono::nanoseconds duration, platform::CancellationToken token) {
    const uint64_t deadline = uptimeNanoseconds() + static_cast<uint64_t>(std::max<int64_t>(0, duration.count()));
    // The pause keeps the holds, not the clock: it may end after the clock is gone.
    return platform::pauseUntilUptime([base = base_, holds = holds_] { return uptimeHeldFor(*base, *holds); }, deadline,
                                      std::move(token));
}

platform::OutsideWait HeldSystemClock::outsideWait() {
    holds_->take(baseUptime(*base_));
    return platform::OutsideWait([holds = holds_, base = base_] { holds->release(baseUptime(*base)); });
}

}  // namespace vantoro::testing
