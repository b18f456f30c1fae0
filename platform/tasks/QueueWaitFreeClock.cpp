#include "platform/tasks/QueueWaitFreeClock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/tasks/SystemClock.h"
#include "platform/tasks/UptimePause.h"

namespace vantoro::platform {
namespace {

// Raises `latest` to `value` and returns the larger of the two.
template <typename Number>
Number raiseTo(std::atomic<Number>& latest, Number value) {
    Number seen = latest.load();
    while (seen < value && !latest.compare_exchange_weak(seen, value)) {
    }
    return std::max(seen, value);
}

}  // namespace

QueueWaitFreeClock::QueueWaitFreeClock(QueueWait queueWait)
    : queueWait_(std::move(queueWait)), base_(queueWait_().value_or(0)) {}

std::optional<uint64_t> QueueWaitFreeClock::mainThreadQueueWait() {
    // Every reading of the clock asks, so one descriptor per process is read
    // again from its start rather than the file opened each time; a forked
    // child opens its own, since the descriptor names the process that opened it.
    static std::mutex lock;
    static int descriptor = -1;
    static pid_t opener = 0;
    char text[128];
    ssize_t length = 0;
    {
        std::lock_guard guard(lock);
        if (opener != ::getpid()) {
            if (descriptor >= 0) ::close(descriptor);
            descriptor = ::open("/proc/self/schedstat", O_RDONLY | O_CLOEXEC);
            opener = ::getpid();
        }
        if (descriptor < 0) return std::nullopt;
        length = ::pread(descriptor, text, sizeof text - 1, 0);
    }
    if (length <= 0) return std::nullopt;
    text[length] = '\0';
    // Time on a CPU, time waiting on a run queue, and timeslices run.
    unsigned long long onCpu = 0;
    unsigned long long waiting = 0;
    if (std::sscanf(text, "%llu %llu", &onCpu, &waiting) != 2) return std::nullopt;
    return waiting;
}

uint64_t QueueWaitFreeClock::waited() const {
    const auto total = queueWait_();
    if (!total || *total < base_) return lastWaited_.load();
    return raiseTo(lastWaited_, *total - base_);
}

uint64_t QueueWaitFreeClock::uptimeNanoseconds() const {
    const uint64_t real = SystemClock::shared().uptimeNanoseconds();
    return raiseTo(lastUptime_, real - std::min(real, waited()));
}

uint64_t QueueWaitFreeClock::continuousNanoseconds() const {
    const uint64_t real = SystemClock::shared().continuousNanoseconds();
    return raiseTo(lastContinuous_, real - std::min(real, waited()));
}

// Wall time leaves out the wait too, so that it advances with the continuous
// clock as it does on a machine whose clock nobody sets.
int64_t QueueWaitFreeClock::wallMilliseconds() const {
    const int64_t real = SystemClock::shared().wallMilliseconds();
    return raiseTo(lastWall_, real - static_cast<int64_t>(waited() / 1'000'000ULL));
}

QCoro::Task<void> QueueWaitFreeClock::pause(std::chrono::nanoseconds duration, CancellationToken token) {
    const uint64_t deadline = uptimeNanoseconds() + static_cast<uint64_t>(std::max<int64_t>(0, duration.count()));
    return pauseUntilUptime([this] { return uptimeNanoseconds(); }, deadline, std::move(token));
}

}  // namespace vantoro::platform
