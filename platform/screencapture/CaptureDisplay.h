#pragma once

#include <cstdint>

#include "platform/types/Rect.h"

namespace vantoro::platform {

// A display as shareable content lists it: its id, its size in points and its frame.
struct CaptureDisplay {
    uint32_t displayID = 0;
    int32_t width = 0;
    int32_t height = 0;
    Rect frame;
    bool operator==(const CaptureDisplay&) const = default;
};

}  // namespace vantoro::platform
