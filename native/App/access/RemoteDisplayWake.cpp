#include "native/App/access/RemoteDisplayWake.h"

#include <utility>

#include "platform/mac/PowerManagement.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

RemoteDisplayWake::RemoteDisplayWake()
    : RemoteDisplayWake(
          [](uint32_t& assertion) { return platform::PowerManagement::declareUserActivity(assertionName, assertion); },
          [] { return platform::Clock::current().uptimeSeconds(); }) {}

RemoteDisplayWake::RemoteDisplayWake(Declare declare, Clock clock) : declare_(std::move(declare)), clock_(std::move(clock)) {}

bool RemoteDisplayWake::poke(bool force) {
    std::lock_guard guard(lock_);
    const double now = clock_();
    if (!force && now - last_ < interval) return false;
    last_ = now;
    return declare_(assertion_) == platform::PowerManagement::kSuccess;
}

}  // namespace vantoro
