#pragma once

#include <cstdint>
#include <functional>

#include <QCoro/QCoroTask>

#include "platform/tasks/CancellationToken.h"

namespace vantoro::platform {

// A pause for a clock whose uptime runs behind real time: a real timer for
// what is left, followed by another whenever it comes due while `uptime` is
// still short of `deadline`. `uptime` must stay valid until the pause ends.
QCoro::Task<void> pauseUntilUptime(std::function<uint64_t()> uptime, uint64_t deadline, CancellationToken token);

}  // namespace vantoro::platform
