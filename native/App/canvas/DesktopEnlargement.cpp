#include "native/App/canvas/DesktopEnlargement.h"

#include <algorithm>
#include <cmath>

#include "native/App/canvas/CanvasLimits.h"

namespace vantoro {

DesktopEnlargement::DesktopEnlargement(int64_t requestedWidth, int64_t requestedHeight)
    : requestedWidth_(requestedWidth), requestedHeight_(requestedHeight), width_(requestedWidth), height_(requestedHeight) {}

std::optional<NativeFullscreenCanvas> DesktopEnlargement::grown(double factor) const {
    if (width_ <= 0 || height_ <= 0 || requestedWidth_ <= 0 || requestedHeight_ <= 0) return std::nullopt;
    if (!std::isfinite(factor) || factor <= 1 || factor > kMaximumFactor) return std::nullopt;
    const double width = CanvasLimits::ceil16(factor * static_cast<double>(width_));
    const double height =
        CanvasLimits::even(width * static_cast<double>(requestedHeight_) / static_cast<double>(requestedWidth_));
    const double areaLimit = std::min(
        kMaximumFactor * static_cast<double>(requestedWidth_) * static_cast<double>(requestedHeight_), CanvasLimits::maxArea);
    if (!CanvasLimits::withinUpperBounds(width, height) || width * height > areaLimit) return std::nullopt;
    const NativeFullscreenCanvas canvas{static_cast<int64_t>(width), static_cast<int64_t>(height), 1};
    if (canvas.width <= width_ && canvas.height <= height_) return std::nullopt;
    return canvas;
}

void DesktopEnlargement::reach(const NativeFullscreenCanvas& canvas) {
    width_ = canvas.width;
    height_ = canvas.height;
}

}  // namespace vantoro
