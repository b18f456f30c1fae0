#pragma once

#include <optional>
#include <string>

namespace vantoro {

// Recognises the system's notification presenter in front of a fullscreen
// Space. It is known by its bundle identifier and its exact executable path
// together, so no other app can pass for it by taking its identifier.
class NativeCanonicalTransientForeground final {
public:
    NativeCanonicalTransientForeground() = delete;

    static constexpr const char* kBundle = "com.apple.UserNotificationCenter";
    static constexpr const char* kExecutable =
        "/System/Library/CoreServices/UserNotificationCenter.app/Contents/MacOS/UserNotificationCenter";

    static bool systemNotice(const std::optional<std::string>& bundle, const std::optional<std::string>& executable);
};

}  // namespace vantoro
