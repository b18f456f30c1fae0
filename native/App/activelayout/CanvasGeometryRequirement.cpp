#include "native/App/activelayout/CanvasGeometryRequirement.h"

#include <algorithm>

#include "native/App/activelayout/CanvasCoordinates.h"

namespace vantoro::CanvasGeometryRequirement {

namespace {

// A size beyond the viewport's by at most this much needs nothing.
constexpr double kSlack = 1;

double required(double needed, double available) { return available + kSlack < needed ? needed : 0; }

}  // namespace

platform::Size overflow(const platform::Rect& cg, const platform::Rect& ax, const platform::Rect& viewport) {
    using CanvasCoordinates::standardized;
    const auto c = standardized(cg);
    const auto a = standardized(ax);
    const auto v = standardized(viewport);
    for (const auto& rect : {c, a, v}) {
        if (!CanvasCoordinates::acceptableOrigin(rect)) throw Failure(Failure::Case::invalid);
    }
    for (const auto& rect : {c, a, v}) {
        if (!(rect.width > 0) || !(rect.height > 0)) throw Failure(Failure::Case::invalid);
    }
    return platform::Size{required(std::max(c.width, a.width), v.width), required(std::max(c.height, a.height), v.height)};
}

}  // namespace vantoro::CanvasGeometryRequirement
