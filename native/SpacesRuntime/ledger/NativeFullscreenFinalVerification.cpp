#include "native/SpacesRuntime/ledger/NativeFullscreenFinalVerification.h"

#include <cmath>
#include <limits>

namespace vantoro {
namespace {

// The window server's infinite rectangle.
constexpr double kInfiniteOrigin = -std::numeric_limits<double>::max() / 2;
constexpr double kInfiniteSize = std::numeric_limits<double>::max();

double maxX(const Rect& rect) { return rect.x + rect.width; }
double maxY(const Rect& rect) { return rect.y + rect.height; }

}  // namespace

bool NativeFullscreenFinalVerification::usable(const Rect& rect) {
    const bool infinite = rect.x == kInfiniteOrigin && rect.y == kInfiniteOrigin && rect.width == kInfiniteSize && rect.height == kInfiniteSize;
    return !infinite && std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
           rect.width > 0 && rect.height > 0;
}

bool NativeFullscreenFinalVerification::contains(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && maxX(inner) <= maxX(outer) && maxY(inner) <= maxY(outer);
}

bool NativeFullscreenFinalVerification::validTopInsetChange(const Rect& original, const Rect& observed, const Rect& viewport) {
    return usable(original) && usable(observed) && usable(viewport) && original.x == viewport.x && observed.x == original.x &&
           original.width == viewport.width && observed.width == original.width && maxY(original) == maxY(viewport) &&
           maxY(observed) == maxY(viewport) && viewport.y <= original.y && viewport.y <= observed.y && contains(viewport, original) &&
           contains(viewport, observed);
}

platform::JsonFields::OrderedJson NativeFullscreenFinalVerification::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenFinalVerification NativeFullscreenFinalVerification::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenFinalVerification>(json);
}

}  // namespace vantoro
