#pragma once

#include <cstdint>

#include "native/App/activelayout/CanvasCoordinates.h"
#include "platform/types/Rect.h"

namespace vantoro {

// One on-screen window-list entry of a process that meets the viewport of a
// layout sample: its number, layer and window-list bounds (global points).
struct CanvasVisibleGeometry {
    uint32_t window = 0;
    int64_t layer = 0;
    platform::Rect cg;

    bool operator==(const CanvasVisibleGeometry& other) const {
        return window == other.window && layer == other.layer && CanvasCoordinates::sameRect(cg, other.cg);
    }
};

}  // namespace vantoro
