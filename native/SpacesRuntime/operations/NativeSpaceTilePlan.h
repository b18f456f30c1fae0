#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "native/SpacesRuntime/model/NativeFrameCapabilities.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The geometry of tiling at most two app windows on one desktop: which
// windows belong to the tile, the cell of each, and the frame a window takes
// in its cell as far as it lets itself be moved and resized. Reads and
// changes nothing.
namespace NativeSpaceTilePlan {

// The visible actionable windows that are on `space` alone, by window number.
std::vector<Window> windows(const Snapshot& snapshot, const std::set<Window>& visibleActionables, uint64_t space);
// The cell of `slot` among `count` (1 or 2) windows in `bounds`: the whole
// area for one; for two, side by side (or stacked in a portrait or square
// area) with an 8-point gap. `capacity` for anything else.
Rect target(int64_t slot, int64_t count, const Rect& bounds);
// The frame the window should take in its cell; absent when it is too large
// for the cell and cannot be resized. `unsupported` for an unusable frame or
// cell, or when the window would have to move but cannot.
std::optional<Rect> constrainedTarget(const Rect& original, const Rect& cell, const NativeFrameCapabilities& capabilities);

}  // namespace NativeSpaceTilePlan
}  // namespace vantoro
