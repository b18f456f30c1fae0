#include "platform/tasks/Clock.h"

#include <thread>

namespace vantoro::platform {

// Clock::current() and Clock::setCurrent() live beside the system clock they
// default to, so this unit needs no implementation of itself.

void Clock::block(std::chrono::nanoseconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

OutsideWait Clock::outsideWait() { return {}; }

}  // namespace vantoro::platform
