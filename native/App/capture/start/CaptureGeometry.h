#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/fullscreen/OriginalSourceDisplay.h"
#include "platform/types/Size.h"

namespace vantoro {

// What a capture streams and what it was planned from, as the capture start
// records it: the geometry the viewer receives as "captureGeometry" inside
// each "display-ready" status message.
struct CaptureGeometry {
    // The size of the source the capture shows, in pixels.
    int64_t sourceWidth = 0;
    int64_t sourceHeight = 0;
    // The encoded video, in pixels.
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    int64_t desktopScale = 1;
    // The source display's logical size before the capture changed anything.
    std::optional<platform::Size> originalSourceSize;
    // The display, mode and bounds that size was read from.
    std::optional<OriginalSourceDisplay> originalSource;
    std::optional<SourcePreservingCanvasPlan> sourceCanvasPlan;
    // The last canvas layout evidence of the app in front.
    nlohmann::json activeCanvasEvidence = nlohmann::json::object();

    // Aspects closer than this count as the same.
    static constexpr double kAspectTolerance = 0.01;

    // The 13 keys of the report; the logical size is the bounds of `display`
    // in points (0 for display 0 or one that is not online).
    nlohmann::ordered_json metadata(uint32_t display) const;
};

}  // namespace vantoro
