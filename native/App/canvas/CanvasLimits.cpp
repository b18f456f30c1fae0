#include "native/App/canvas/CanvasLimits.h"

#include <algorithm>
#include <cmath>

namespace vantoro {

bool CanvasLimits::fits(double width, double height) {
    return width >= minWidth && height >= minHeight && withinUpperBounds(width, height);
}

bool CanvasLimits::withinUpperBounds(double width, double height) {
    return width <= maxWidth && height <= maxHeight && std::min(width, height) <= maxShorterSide && width * height <= maxArea;
}

bool CanvasLimits::acceptsRequestedSize(int64_t width, int64_t height) {
    return width >= minWidth && height >= minHeight && std::max(width, height) <= maxWidth &&
           std::min(width, height) <= maxShorterSide;
}

bool CanvasLimits::acceptsRequest(int64_t width, int64_t height, int64_t scale) {
    return acceptsRequestedSize(width, height) && (scale == 1 || scale == 2);
}

double CanvasLimits::ceil16(double value) { return std::ceil(value / 16) * 16; }

double CanvasLimits::even(double value) { return std::ceil(value / 2) * 2; }

}  // namespace vantoro
