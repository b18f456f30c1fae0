#pragma once

#include <cstdint>
#include <optional>

#include "platform/types/Rect.h"

namespace vantoro::platform {

// A window as shareable content lists it: its number, its frame in global
// points, and the pid of the application that owns it (none for a window
// without an owning application).
struct ShareableWindow {
    uint32_t windowID = 0;
    Rect frame;
    std::optional<int32_t> owningPid;
    bool operator==(const ShareableWindow&) const = default;
};

}  // namespace vantoro::platform
