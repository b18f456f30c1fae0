#include "platform/tasks/UptimePause.h"

#include <chrono>

#include "platform/tasks/SystemClock.h"

namespace vantoro::platform {

QCoro::Task<void> pauseUntilUptime(std::function<uint64_t()> uptime, uint64_t deadline, CancellationToken token) {
    for (;;) {
        const uint64_t now = uptime();
        auto pausing = SystemClock::shared().pause(std::chrono::nanoseconds(deadline > now ? deadline - now : 0), token);
        co_await std::move(pausing);
        if (uptime() >= deadline) co_return;
    }
}

}  // namespace vantoro::platform
