#pragma once

#include <cstdint>
#include <optional>

#include "platform/sim/RunningApp.h"

namespace vantoro::platform {

using ActivationPolicy = sim::ActivationPolicy;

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
