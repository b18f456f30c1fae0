#pragma once

#include "platform/types/Rect.h"

namespace vantoro {

// How far a rectangle reaches beyond a viewport on each edge, in points;
// never negative.
struct CanvasOverflowEdges {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool operator==(const CanvasOverflowEdges&) const = default;

    static CanvasOverflowEdges of(const platform::Rect& rect, const platform::Rect& viewport);
    // No edge reaches further than the same edge of `recorded`.
    bool noFurtherThan(const CanvasOverflowEdges& recorded) const;
};

}  // namespace vantoro
