#pragma once

#include <cstdint>
#include <vector>

#include "platform/screencapture/CaptureDisplay.h"
#include "platform/types/Rect.h"

namespace vantoro::platform {

// What a capture shows of one display: all of it but the windows named in
// `excludedWindows`. The framework works out, when the filter is made,
// whether the menu bar is drawn, the part of the display the content covers
// (in points, display-relative) and how many pixels a point takes.
struct CaptureContentFilter {
    CaptureDisplay display;
    std::vector<uint32_t> excludedWindows;
    bool includesMenuBar = true;
    Rect contentRect;
    float pointPixelScale = 1;

    bool operator==(const CaptureContentFilter&) const = default;

    // "screenCaptureContentFilter": the filter of `display` without
    // `excluding`, its geometry read from the machine's display (the whole
    // display, its mode's pixels per point; a display the machine no longer
    // has keeps the listed size and scale 1). A "return" rule answers
    // {"includesMenuBar", "contentRect", "pointPixelScale"}, any of them.
    static CaptureContentFilter ofDisplay(const CaptureDisplay& display, std::vector<uint32_t> excluding);
};

}  // namespace vantoro::platform
