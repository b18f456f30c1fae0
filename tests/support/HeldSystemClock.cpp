#include "tests/support/HeldSystemClock.h"

#include <algorithm>

#include "platform/tasks/SystemClock.h"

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

uint64_t uptimeHeldFor(HeldSystemClock::Holds& holds) {
    return platform::SystemClock::shared().uptimeNanoseconds() - static_cast<uint64_t>(holds.held().count());
}

// A real timer that came due while uptime stood still is followed by another
// for the rest. It keeps the holds, not the clock: a pause may end after the
// clock is gone.
QCoro::Task<void> pauseUntil(std::shared_ptr<HeldSystemClock::Holds> holds, uint64_t deadline,
                             platform::CancellationToken token) {
    for (;;) {
        const uint64_t now = uptimeHeldFor(*holds);
        auto pausing =
            platform::SystemClock::shared().pause(std::chrono::nanoseconds(deadline > now ? deadline - now : 0), token);
        co_await std::move(pausing);
        if (uptimeHeldFor(*holds) >= deadline) co_return;
    }
}

}  // namespace

uint64_t HeldSystemClock::uptimeNanoseconds() const { return uptimeHeldFor(*holds_); }

uint64_t HeldSystemClock::continuousNanoseconds() const {
    return platform::SystemClock::shared().continuousNanoseconds() - static_cast<uint64_t>(holds_->held().count());
}

int64_t HeldSystemClock::wallMilliseconds() const { return platform::SystemClock::shared().wallMilliseconds(); }

QCoro::Task<void> HeldSystemClock::pause(std::chrono::nanoseconds duration, platform::CancellationToken token) {
    const uint64_t deadline = uptimeNanoseconds() + static_cast<uint64_t>(std::max<int64_t>(0, duration.count()));
    return pauseUntil(holds_, deadline, std::move(token));
}

platform::OutsideWait HeldSystemClock::outsideWait() {
    holds_->take();
    return platform::OutsideWait([holds = holds_] { holds->release(); });
}

}  // namespace vantoro::testing
