#include "native/SpacesRuntime/model/FrameBox.h"

#include <algorithm>
#include <cmath>

namespace vantoro {
namespace {

constexpr double kFrameLimit = 1'000'000;
constexpr double kMatchTolerance = 3;

bool storable(double value) { return std::isfinite(value) && std::fabs(value) < kFrameLimit; }

}  // namespace

FrameBox FrameBox::from(const Rect& rect) {
    return FrameBox{std::min(rect.x, rect.x + rect.width), std::min(rect.y, rect.y + rect.height), std::fabs(rect.width),
                    std::fabs(rect.height)};
}

bool FrameBox::finite() const {
    return storable(x) && storable(y) && storable(width) && storable(height) && width > 0 && height > 0;
}

bool FrameBox::matches(const Rect& rect) const {
    const FrameBox other = from(rect);
    return std::fabs(x - other.x) < kMatchTolerance && std::fabs(y - other.y) < kMatchTolerance &&
           std::fabs(width - other.width) < kMatchTolerance && std::fabs(height - other.height) < kMatchTolerance;
}

platform::JsonFields::OrderedJson FrameBox::toJson() const { return platform::JsonRecord::write(*this); }

FrameBox FrameBox::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<FrameBox>(json); }

}  // namespace vantoro
