#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro::platform {

// The workspace's frontmost application, answered by the simulated Mac.
// Any field may be missing: an app without a bundle identifier or executable,
// or a front app the workspace names without a process.
struct FrontmostApplication {
    std::optional<int32_t> pid;
    std::optional<std::string> bundleIdentifier;
    // As the Mac reports it: "/Applications/Safari.app/Contents/MacOS/Safari".
    std::optional<std::string> executablePath;

    bool operator==(const FrontmostApplication&) const = default;

    static constexpr const char* kLoginWindow = "com.apple.loginwindow";

    // "frontmostApplication": the app in front; while the screen is locked
    // the login window (kLoginWindow, with the pid of a running app of that
    // identifier when there is one). Nothing when no app is in front, under a
    // "fail" rule, or when the machine cannot be read. A "return" rule
    // answers null or {"pid", "bundleIdentifier", "executablePath"}, each key
    // optional; a "mutate" rule changes the machine first, so a test can put
    // another app in front between two questions.
    static std::optional<FrontmostApplication> current();
};

}  // namespace vantoro::platform
