#include "native/App/input/NativeVideoContentMapping.h"

#include <algorithm>
#include <cmath>

namespace vantoro::input {
namespace {

constexpr double kLargest = 1'000'000;

bool usable(double value) { return std::isfinite(value) && value > 0 && value <= kLargest; }
bool unit(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

}  // namespace

std::optional<NativeVideoContentMapping> NativeVideoContentMapping::make(double sourceWidth, double sourceHeight,
                                                                         double encodedWidth, double encodedHeight) {
    if (!usable(sourceWidth) || !usable(sourceHeight) || !usable(encodedWidth) || !usable(encodedHeight)) return std::nullopt;
    return NativeVideoContentMapping{sourceWidth, sourceHeight, encodedWidth, encodedHeight};
}

std::optional<platform::Point> NativeVideoContentMapping::sourcePoint(double x, double y) const {
    if (!unit(x) || !unit(y)) return std::nullopt;
    const double scale = std::min(encodedWidth / sourceWidth, encodedHeight / sourceHeight);
    const double contentWidth = sourceWidth * scale;
    const double contentHeight = sourceHeight * scale;
    const double sourceX = (x * encodedWidth - (encodedWidth - contentWidth) / 2) / contentWidth;
    const double sourceY = (y * encodedHeight - (encodedHeight - contentHeight) / 2) / contentHeight;
    return platform::Point{std::max(std::min(sourceX, 1.0), 0.0), std::max(std::min(sourceY, 1.0), 0.0)};
}

}  // namespace vantoro::input
