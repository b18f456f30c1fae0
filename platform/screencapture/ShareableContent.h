#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/screencapture/CaptureDisplay.h"
#include "platform/screencapture/CaptureStreamError.h"
#include "platform/screencapture/ShareableWindow.h"

namespace vantoro::platform {

// What the screen-capture framework may capture, asked with both of its
// filters off (windows on and off screen, desktop windows included).
struct ShareableContent {
    using Completion = std::function<void(std::optional<ShareableContent> content, std::optional<CaptureStreamError> error)>;

    std::vector<CaptureDisplay> displays;
    // Every window, front to back; a window whose owner runs no application
    // has no owning pid.
    std::vector<ShareableWindow> windows;

    // "screenCaptureShareableContent": throws CaptureStreamError (a "fail"
    // rule's code, else -3801) without the screen-recording permission; a
    // "return" rule answers its "displays" ({"displayID", "width", "height",
    // "frame"} each) as listed.
    static ShareableContent current();
    // The same read as a request whose completion comes later on the main
    // thread, with the content or the error. A "return" rule of
    // "screenCaptureShareableContent" with {"reply": "empty"} completes with
    // neither, and with {"reply": "silent"} never completes.
    static void request(Completion completion);
};

}  // namespace vantoro::platform
