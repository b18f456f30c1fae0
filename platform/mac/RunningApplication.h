#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // "runningApplicationsWithBundleIdentifier": every application running
    // with `bundleIdentifier`, in the machine's order; empty under a "fail"
    // rule. A "return" rule answers an array of pids (each reported regular).
    static std::vector<RunningApplication> withBundleIdentifier(const std::string& bundleIdentifier);

    // "frontmostApplication": the application in front; nothing when none is
    // (or under a "fail" rule). A "return" rule answers null or a pid.
    static std::optional<RunningApplication> frontmost();
    // "activateApplication": brings the application in front, with no options;
    // false when it has ended (or under a "fail" rule).
    bool activate() const;
};

}  // namespace vantoro::platform
