#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/types/Point.h"
#include "platform/types/Rect.h"

namespace vantoro {

// One other app's window as the layout sees it: its id and the operations
// bound to its accessibility element. Copies share the element. Windows are
// matched by `id` only.
struct LayoutWindow {
    // A frame and the accessibility status of reading it (0 on success).
    using DiagnosticRead = std::pair<std::optional<platform::Rect>, int32_t>;

    // Owner pid, "-", window number, in decimal ("812-4711").
    std::string id;
    // The current frame; nothing when it cannot be read.
    std::function<std::optional<platform::Rect>()> frame;
    // Writes a frame; callers check by reading it back.
    std::function<void(const platform::Rect&)> setFrame;
    // "AXMinimized"; nothing when unreadable or not a Boolean.
    std::function<std::optional<bool>()> minimized;
    // Writes "AXMinimized"; true when the write succeeded.
    std::function<bool(bool)> setMinimized;
    // "AXFullScreen"; nothing when unreadable or not a Boolean.
    std::function<std::optional<bool>()> fullScreen;
    // Writes "AXFullScreen"; true when the write succeeded.
    std::function<bool(bool)> setFullScreen;
    // Activates the owner and brings the window forward.
    std::function<void()> raise;
    // Optional: the frame with the accessibility status, for diagnostics.
    std::function<DiagnosticRead()> diagnosticFrame;
    // Optional: moves without resizing; true when the write succeeded.
    std::function<bool(const platform::Point&)> setOrigin;

    static std::string identifier(int32_t pid, uint32_t window) { return std::to_string(pid) + "-" + std::to_string(window); }
};

}  // namespace vantoro
