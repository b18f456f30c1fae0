#pragma once

#include <cstdint>

#include "platform/tasks/Clock.h"

namespace vantoro::shell {

// The delegate's readings of the platform clock: uptime for its deadlines and
// spacing, wall time for what it stamps.
inline double uptime() { return platform::Clock::current().uptimeSeconds(); }
inline int64_t nowMilliseconds() { return platform::Clock::current().wallMilliseconds(); }

}  // namespace vantoro::shell
