#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "native/App/activelayout/CanvasCoordinates.h"
#include "platform/types/Rect.h"

namespace vantoro {

// One examined window of a layout sample: where the window server and
// Accessibility put it, what kind of window it says it is, and its Spaces.
struct ActiveCanvasObservedGeometry {
    uint32_t window = 0;
    int64_t layer = 0;
    platform::Rect cg;
    platform::Rect ax;
    // The "AXSubrole" as a code (subroleCode); 0 for any other or none.
    int64_t subrole = 0;
    // Nothing when the attribute could not be read as a Boolean.
    std::optional<bool> main;
    std::optional<bool> focused;
    std::optional<bool> modal;
    std::optional<bool> minimized;
    std::set<uint64_t> spaces;

    bool operator==(const ActiveCanvasObservedGeometry& other) const {
        return window == other.window && layer == other.layer && CanvasCoordinates::sameRect(cg, other.cg) &&
               CanvasCoordinates::sameRect(ax, other.ax) && subrole == other.subrole && main == other.main &&
               focused == other.focused && modal == other.modal && minimized == other.minimized && spaces == other.spaces;
    }

    // "AXStandardWindow" 1, "AXDialog" 2, "AXSystemDialog" 3, "AXUnknown" 4,
    // "AXFloatingWindow" 5, anything else (or nothing) 0.
    static int64_t subroleCode(const std::optional<std::string>& subrole);
};

}  // namespace vantoro
