#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/App/activelayout/ActiveCanvasObservedGeometry.h"
#include "native/App/activelayout/CanvasVisibleGeometry.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenStartupPresentation.h"

namespace vantoro {

// One consistent reading of the app whose windows fill a display: which
// process, which of its windows the display shows and where, their Spaces,
// whether they all lie inside and how large a display they would need.
// Compared as a whole value, numbers exactly.
struct ActiveCanvasLayout {
    int32_t pid = 0;
    // The process's start time in microseconds.
    uint64_t birth = 0;
    // The largest examined window.
    uint32_t window = 0;
    bool compatible = false;
    // Every examined window inside the viewport grown by 1 point.
    bool contained = false;
    double cgWidth = 0;
    double axWidth = 0;
    double requiredWidth = 0;
    double requiredHeight = 0;
    // Carried and compared; a sample leaves them 0.
    double unboundRequiredWidth = 0;
    double unboundRequiredHeight = 0;
    uint64_t space = 0;
    // Ascending by window number.
    std::vector<ActiveCanvasObservedGeometry> examinedFrames;
    // Every on-screen window of the process, on the display or not, ascending.
    std::vector<uint32_t> visibleWindowIDs;
    // The on-screen windows that meet the viewport, ascending.
    std::vector<CanvasVisibleGeometry> visibleGeometry;
    // Every window of the process in the complete window list, ascending.
    std::vector<uint32_t> knownWindowIDs;
    // Set only when a system notice stood in front of the startup source.
    std::optional<NativeFullscreenStartupPresentation> startupPresentation;

    bool operator==(const ActiveCanvasLayout&) const = default;
};

}  // namespace vantoro
