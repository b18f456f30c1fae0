#pragma once

#include <cmath>

#include "native/App/canvas/SourcePreservingCanvasPlan.h"

namespace vantoro::shell {

// Aspect ratios closer than this count as the same shape.
inline constexpr double kAspectTolerance = 0.01;

inline bool differentAspect(double width, double height, double otherWidth, double otherHeight) {
    return std::abs(width / height - otherWidth / otherHeight) > kAspectTolerance;
}

// The plan's canvas shows the source without its requested shape.
inline bool planLimitsFit(const SourcePreservingCanvasPlan& plan) {
    if (plan.mode == SourcePreservingCanvasPlan::Mode::originalDisplay) return true;
    return differentAspect(static_cast<double>(plan.width), static_cast<double>(plan.height),
                           static_cast<double>(plan.requestedWidth), static_cast<double>(plan.requestedHeight));
}

}  // namespace vantoro::shell
