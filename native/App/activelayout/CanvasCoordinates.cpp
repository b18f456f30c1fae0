#include "native/App/activelayout/CanvasCoordinates.h"

#include <algorithm>
#include <cmath>

namespace vantoro::CanvasCoordinates {

bool acceptable(double value) { return std::isfinite(value) && std::fabs(value) <= kLargestMagnitude; }

platform::Rect standardized(const platform::Rect& rect) {
    platform::Rect result = rect;
    if (result.width < 0) {
        result.x += result.width;
        result.width = -result.width;
    }
    if (result.height < 0) {
        result.y += result.height;
        result.height = -result.height;
    }
    return result;
}

bool sameRect(const platform::Rect& a, const platform::Rect& b) { return standardized(a) == standardized(b); }

bool acceptableOrigin(const platform::Rect& rect) {
    const auto r = standardized(rect);
    return acceptable(r.x) && acceptable(r.y) && acceptable(r.width) && acceptable(r.height);
}

bool usable(const platform::Rect& rect) {
    const auto r = standardized(rect);
    return acceptableOrigin(r) && acceptable(r.x + r.width) && acceptable(r.y + r.height) && r.width > 0 && r.height > 0;
}

platform::Rect grown(const platform::Rect& rect, double amount) {
    const auto r = standardized(rect);
    return {r.x - amount, r.y - amount, r.width + 2 * amount, r.height + 2 * amount};
}

bool within(const platform::Rect& inner, const platform::Rect& outer) {
    const auto i = standardized(inner);
    const auto o = standardized(outer);
    return i.x >= o.x && i.y >= o.y && i.x + i.width <= o.x + o.width && i.y + i.height <= o.y + o.height;
}

std::optional<platform::Rect> intersection(const platform::Rect& rect, const platform::Rect& viewport) {
    const auto r = standardized(rect);
    const auto v = standardized(viewport);
    if (!r.intersects(v)) return std::nullopt;
    const double left = std::max(r.x, v.x);
    const double top = std::max(r.y, v.y);
    const double right = std::min(r.x + r.width, v.x + v.width);
    const double bottom = std::min(r.y + r.height, v.y + v.height);
    return platform::Rect{left, top, right - left, bottom - top};
}

}  // namespace vantoro::CanvasCoordinates
