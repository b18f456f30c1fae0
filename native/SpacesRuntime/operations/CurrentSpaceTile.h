#pragma once

#include <cstdint>
#include <set>

#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// What one tiling of a display's current desktop covered: the desktop, the
// display's usable area then and the windows tiled there. A later tiling of
// the same desktop, area and windows has nothing to do. The default (Space 0)
// matches no tiling, since a desktop of id 0 is never tiled.
struct CurrentSpaceTile {
    uint64_t space = 0;
    Rect bounds;
    std::set<Window> windows;

    bool operator==(const CurrentSpaceTile&) const = default;
};

}  // namespace vantoro
