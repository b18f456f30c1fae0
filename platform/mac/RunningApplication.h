#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types/ActivationPolicy.h"

namespace vantoro::platform {

// A running application as the workspace reports it.
struct RunningApplication {
    int32_t pid = 0;
    ActivationPolicy activationPolicy = ActivationPolicy::prohibited;
    // Missing for an app without one.
    std::optional<std::string> bundleIdentifier;
    // The executable as the Mac reports it ("/Applications/Safari.app/Contents/MacOS/Safari").
    std::optional<std::string> executablePath;
    // The user hid the application.
    bool hidden = false;

    // "runningApplication": the application whose process has `pid`; nothing
    // when no application runs with it (or under a "fail" rule). A "return"
    // rule answers null or {"activationPolicy": name} with, optionally,
    // "bundleIdentifier", "executablePath" and "hidden".
    static std::optional<RunningApplication> withPid(int32_t pid);
    // "runningApplicationsWithBundleIdentifier": every application running
    // with `bundleIdentifier`, in the machine's order; empty under a "fail"
    // rule. A "return" rule answers an array of pids (each reported regular).
    static std::vector<RunningApplication> withBundleIdentifier(const std::string& bundleIdentifier);
    // "runningApplications": every running application, in the machine's
    // order; empty under a "fail" rule.
    static std::vector<RunningApplication> all();

    // "activateApplication": brings the application in front, with no options;
    // false when it has ended (or under a "fail" rule).
    bool activate() const;
};

}  // namespace vantoro::platform
