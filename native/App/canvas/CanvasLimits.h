#pragma once

#include <cstdint>

namespace vantoro {

// The bounds of every canvas a capture may stream, shared by the planner, the
// viewer's requests and the private virtual display, which is created with
// exactly a planned canvas.
struct CanvasLimits {
    static constexpr double minWidth = 640;
    static constexpr double maxWidth = 3840;
    static constexpr double minHeight = 360;
    static constexpr double maxHeight = 3840;
    static constexpr double maxShorterSide = 2160;
    static constexpr double maxArea = 6'000'000;

    // A planned canvas keeps every bound.
    static bool fits(double width, double height);
    // Only the upper bounds: longest side, shorter side, area.
    static bool withinUpperBounds(double width, double height);
    // A size the viewer may ask for: at least 640 by 360, the longer side at
    // most 3840 and the shorter at most 2160; neither side need be aligned.
    static bool acceptsRequestedSize(int64_t width, int64_t height);
    // A requested size with a scale of 1 or 2.
    static bool acceptsRequest(int64_t width, int64_t height, int64_t scale);

    // The next multiple of 16 at or above `value`; planned widths are such multiples.
    static double ceil16(double value);
    // The next even number at or above `value`; planned heights are even.
    static double even(double value);
};

}  // namespace vantoro
