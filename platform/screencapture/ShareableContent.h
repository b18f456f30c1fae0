#pragma once

#include <vector>

#include "platform/screencapture/CaptureDisplay.h"

namespace vantoro::platform {

// What the screen-capture framework may capture, asked with both of its
// filters off (windows on and off screen, desktop windows included); only
// the displays matter here.
struct ShareableContent {
    std::vector<CaptureDisplay> displays;

    // "screenCaptureShareableContent": throws CaptureStreamError (a "fail"
    // rule's code, else -3801) without the screen-recording permission; a
    // "return" rule answers its "displays" ({"displayID", "width", "height",
    // "frame"} each) as listed.
    static ShareableContent current();
};

}  // namespace vantoro::platform
