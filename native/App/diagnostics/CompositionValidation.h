#pragma once

#include "platform/tasks/Clock.h"
#include "platform/types/CocoaError.h"

namespace vantoro::NativeFullscreenCompositionProbe {

// A census or run step whose answer cannot be read exactly: CocoaError 1560
// unless the step names its own code.
[[noreturn]] inline void fail(platform::CocoaError::Code code = platform::CocoaError::validationMultipleErrors) {
    throw platform::CocoaError(code);
}

// The uptime the probe's deadlines and budgets are measured in.
inline double uptime() { return platform::Clock::current().uptimeSeconds(); }

}  // namespace vantoro::NativeFullscreenCompositionProbe
