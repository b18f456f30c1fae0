#include "platform/Clock.h"

#include "platform/SystemClock.h"

namespace vantoro::platform {
namespace {
Clock* installedClock = nullptr;
}

Clock& Clock::current() { return installedClock ? *installedClock : SystemClock::shared(); }

void Clock::setCurrent(Clock* clock) { installedClock = clock; }

}  // namespace vantoro::platform
