#pragma once

#include <cstdint>
#include <optional>

#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "platform/types/Rect.h"

namespace vantoro {

// What one readiness sample saw of the capture: the target display, the size
// the screen capture reports for it, its bounds, the fullscreen source's
// frame and viewport and the front app's layout when the start needs them,
// and the video size that would be encoded.
struct CaptureStartupGeometry {
    uint32_t display = 0;
    int64_t sourceWidth = 0;
    int64_t sourceHeight = 0;
    platform::Rect viewport;
    std::optional<NativeFullscreenObservation> fullscreen;
    std::optional<ActiveCanvasLayout> layout;
    int64_t encodedWidth = 0;
    int64_t encodedHeight = 0;

    bool operator==(const CaptureStartupGeometry&) const = default;
};

}  // namespace vantoro
