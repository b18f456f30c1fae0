#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro::platform {

// The workspace's frontmost application, answered by the simulated Mac.
// Either field may be missing: an app without a bundle identifier, or a
// front app the workspace names without a process.
struct FrontmostApplication {
    std::optional<int32_t> pid;
    std::optional<std::string> bundleIdentifier;

    bool operator==(const FrontmostApplication&) const = default;

    static constexpr const char* kLoginWindow = "com.apple.loginwindow";

    // "frontmostApplication": the app in front; while the screen is locked
    // the login window (kLoginWindow, with the pid of a running app of that
    // identifier when there is one). Nothing when no app is in front, under a
    // "fail" rule, or when the machine cannot be read. A "return" rule
    // answers null or {"pid", "bundleIdentifier"}, either key optional.
    static std::optional<FrontmostApplication> current();
};

}  // namespace vantoro::platform
