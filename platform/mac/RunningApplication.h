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
    // Either may be missing, as an app need not report them.
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> executablePath;

    // "runningApplication": the application whose process has `pid`; nothing
    // when no application runs with it (or under a "fail" rule). A "return"
    // rule answers null or {"activationPolicy": name}.
    static std::optional<RunningApplication> withPid(int32_t pid);
    // "runningApplicationsWithBundleIdentifier": every application running
    // with `bundleIdentifier`, in the machine's order; empty under a "fail"
    // rule. A "return" rule answers an array of pids (each reported regular).
    static std::vector<RunningApplication> withBundleIdentifier(const std::string& bundleIdentifier);
    // "frontmostApplication": the application in front; nothing when none is
    // (or under a "fail" rule).
    static std::optional<RunningApplication> frontmost();
};

}  // namespace vantoro::platform
