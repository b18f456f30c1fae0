#include "native/App/activelayout/CanvasOverflowEdges.h"

#include <algorithm>

#include "native/App/activelayout/CanvasCoordinates.h"

namespace vantoro {

CanvasOverflowEdges CanvasOverflowEdges::of(const platform::Rect& rect, const platform::Rect& viewport) {
    const auto r = CanvasCoordinates::standardized(rect);
    const auto v = CanvasCoordinates::standardized(viewport);
    return CanvasOverflowEdges{std::max(v.x - r.x, 0.0), std::max(v.y - r.y, 0.0), std::max(r.x + r.width - (v.x + v.width), 0.0),
                               std::max(r.y + r.height - (v.y + v.height), 0.0)};
}

bool CanvasOverflowEdges::noFurtherThan(const CanvasOverflowEdges& recorded) const {
    return left <= recorded.left && top <= recorded.top && right <= recorded.right && bottom <= recorded.bottom;
}

}  // namespace vantoro
