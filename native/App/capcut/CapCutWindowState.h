#pragma once

#include "platform/types/Rect.h"

namespace vantoro {

// One read of CapCut's window: whether it is in native full screen and its
// frame (points, top-left origin).
struct CapCutWindowState {
    bool fullscreen = false;
    platform::Rect frame;

    bool operator==(const CapCutWindowState&) const = default;
};

}  // namespace vantoro
