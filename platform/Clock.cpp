#include "platform/Clock.h"

#include <thread>

#include "platform/SystemClock.h"

namespace vantoro::platform {
namespace {
Clock* installedClock = nullptr;
}

Clock& Clock::current() { return installedClock ? *installedClock : SystemClock::shared(); }

void Clock::block(std::chrono::nanoseconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

void Clock::setCurrent(Clock* clock) { installedClock = clock; }

}  // namespace vantoro::platform
