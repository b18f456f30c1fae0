#pragma once

#include <cstdint>
#include <optional>

#include "platform/ActivationPolicy.h"

namespace vantoro::platform {

// A running application as the workspace reports it.
struct RunningApplication {
    int32_t pid = 0;
    ActivationPolicy activationPolicy = ActivationPolicy::prohibited;

    // "runningApplication": the application whose process has `pid`; nothing
    // when no application runs with it (or under a "fail" rule). A "return"
    // rule answers null or {"activationPolicy": name}.
    static std::optional<RunningApplication> withPid(int32_t pid);
};

}  // namespace vantoro::platform
