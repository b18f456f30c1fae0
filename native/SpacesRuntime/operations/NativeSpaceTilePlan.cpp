#include "native/SpacesRuntime/operations/NativeSpaceTilePlan.h"

#include <algorithm>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro::NativeSpaceTilePlan {
namespace {

using Case = NativeSpaceFailure::Case;

constexpr double kGap = 8;

bool acceptable(const Rect& rect) { return FrameBox{rect.x, rect.y, rect.width, rect.height}.finite(); }

bool contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

std::vector<Window> windows(const Snapshot& snapshot, const std::set<Window>& visibleActionables, uint64_t space) {
    std::vector<Window> tiled;
    for (const auto& [window, spaces] : snapshot.membership) {
        if (visibleActionables.count(window) && spaces == std::set<uint64_t>{space}) tiled.push_back(window);
    }
    std::sort(tiled.begin(), tiled.end(), [](const Window& a, const Window& b) { return a.id < b.id; });
    return tiled;
}

Rect target(int64_t slot, int64_t count, const Rect& bounds) {
    if (count < 1 || count > 2 || slot < 0 || slot >= count || !acceptable(bounds)) throw NativeSpaceFailure(Case::capacity);
    if (count == 1) return bounds;
    const double index = static_cast<double>(slot);
    if (bounds.height >= bounds.width) {
        const double height = (bounds.height - kGap) / 2;
        return Rect{bounds.x, bounds.y + index * (height + kGap), bounds.width, height};
    }
    const double width = (bounds.width - kGap) / 2;
    return Rect{bounds.x + index * (width + kGap), bounds.y, width, bounds.height};
}

std::optional<Rect> constrainedTarget(const Rect& original, const Rect& cell, const NativeFrameCapabilities& capabilities) {
    if (!acceptable(original) || !acceptable(cell)) throw NativeSpaceFailure(Case::unsupported);
    if (contains(cell, original) && !(capabilities.position && capabilities.size)) return original;
    Rect candidate = cell;
    if (!capabilities.size) {
        if (original.width > cell.width || original.height > cell.height) return std::nullopt;
        candidate = Rect{cell.x + cell.width / 2 - original.width / 2, cell.y + cell.height / 2 - original.height / 2,
                         original.width, original.height};
    }
    if (capabilities.position || (candidate.x == original.x && candidate.y == original.y)) return candidate;
    throw NativeSpaceFailure(Case::unsupported);
}

}  // namespace vantoro::NativeSpaceTilePlan
