#pragma once

#include <chrono>
#include <cstdint>

#include <QCoro/QCoroTask>

#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/OutsideWait.h"

namespace vantoro::platform {

// The one source of time. Every pause, deadline and uptime read goes through
// Clock::current(), so tests can run the whole system on virtual time.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time since boot, not counting sleep.
    virtual uint64_t uptimeNanoseconds() const = 0;
    // Monotonic time since boot, counting sleep.
    virtual uint64_t continuousNanoseconds() const = 0;
    // Wall-clock time in milliseconds since 1970.
    virtual int64_t wallMilliseconds() const = 0;
    // Suspends the calling main-thread task; throws CancellationError when
    // `token` is cancelled before or during the pause.
    virtual QCoro::Task<void> pause(std::chrono::nanoseconds duration, CancellationToken token = {}) = 0;
    // Blocks the calling thread, as a synchronous call into another process
    // does while it waits for the answer (an accessibility message up to its
    // time-out). The virtual clock moves its time forward instead.
    virtual void block(std::chrono::nanoseconds duration);
    // Marks a wait on an event outside this process (OutsideWait) until the
    // mark is released. The system clock's mark does nothing.
    virtual OutsideWait outsideWait();

    double uptimeSeconds() const { return static_cast<double>(uptimeNanoseconds()) / 1e9; }

    static Clock& current();
    // Installs `clock` as the current clock (nullptr restores the system clock).
    static void setCurrent(Clock* clock);
};

}  // namespace vantoro::platform
