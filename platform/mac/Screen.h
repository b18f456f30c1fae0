#pragma once

#include <nlohmann/json.hpp>

#include "platform/types/Rect.h"

namespace vantoro::platform {

// One screen as the application framework describes it: its device
// description ("NSScreenNumber": the display id), and its frame and visible
// frame (without menu bar and Dock) in the screen coordinate space, whose
// origin is the bottom-left corner of the main screen and whose y grows upward.
struct Screen {
    nlohmann::json deviceDescription;
    Rect frame;
    Rect visibleFrame;
    // The highest refresh rate the screen shows, in frames per second.
    int64_t maximumFramesPerSecond = 60;
};

}  // namespace vantoro::platform
