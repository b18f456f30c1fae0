#include "native/App/canvas/SourcePreservingCanvasPlan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "native/App/canvas/CanvasLimits.h"
#include "native/App/canvas/SourceCanvasPlanFailure.h"

namespace vantoro {
namespace {

using Plan = SourcePreservingCanvasPlan;
using platform::Size;

constexpr double kReadableFloorWidth = 1280;
constexpr double kReadableFloorHeight = 360;

void requireValidGeometry(bool condition) {
    if (!condition) throw SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::invalidGeometry);
}

bool positiveFinite(double value) { return std::isfinite(value) && value > 0; }

bool usable(Size size) { return positiveFinite(size.width) && positiveFinite(size.height); }

// A candidate of the given width in the aspect width:height, when it fits.
// Products are taken before the one division, so a width that is exactly a
// multiple of 16 is not pushed to the next one by a rounding error.
std::optional<Plan::PixelSize> canvasOfWidth(double minimumWidth, double aspectWidth, double aspectHeight) {
    const double width = CanvasLimits::ceil16(minimumWidth);
    const double height = CanvasLimits::even(width * aspectHeight / aspectWidth);
    if (!CanvasLimits::fits(width, height)) return std::nullopt;
    return Plan::PixelSize{static_cast<int64_t>(width), static_cast<int64_t>(height)};
}

// At least `factor` pixels per original point on both axes, in the requested aspect.
std::optional<Plan::PixelSize> requestedAspect(Size original, double width, double height, double factor) {
    const double minimumWidth = std::max({factor * original.width, factor * original.height * width / height, width});
    return canvasOfWidth(minimumWidth, width, height);
}

// `factor` pixels per original point, in the source's own aspect.
std::optional<Plan::PixelSize> sourceAspect(Size original, double factor) {
    return canvasOfWidth(factor * original.width, original.width, original.height);
}

Plan recorded(Plan::Basis basis, Size original, int64_t width, int64_t height, int64_t scale) {
    Plan plan;
    plan.basis = basis;
    plan.originalWidth = original.width;
    plan.originalHeight = original.height;
    plan.requestedWidth = width;
    plan.requestedHeight = height;
    plan.requestedScale = scale;
    return plan;
}

Plan adapted(Plan plan, Plan::PixelSize canvas, int64_t scale) {
    plan.mode = Plan::Mode::adapted;
    plan.width = canvas.width;
    plan.height = canvas.height;
    plan.scale = scale;
    return plan;
}

// The floor width of a CapCut refresh: the base, or the widest step of 16
// down from the requested width whose canvas keeps the upper limits.
double refreshFloorWidth(Size original, double width, double height) {
    const double base = width < height ? kReadableFloorWidth : std::max(original.width, kReadableFloorWidth);
    if (base >= width) return base;
    double candidate = width;
    while (true) {
        const double stepWidth = CanvasLimits::ceil16(candidate);
        if (CanvasLimits::withinUpperBounds(stepWidth, CanvasLimits::even(stepWidth * height / width))) break;
        candidate = stepWidth - 16;
        if (!(base < candidate)) break;
    }
    return std::max(base, candidate);
}

}  // namespace

Plan Plan::make(Size original, int64_t width, int64_t height, int64_t scale) {
    requireValidGeometry(usable(original) && CanvasLimits::acceptsRequest(width, height, scale));
    const Plan plan = recorded(PreserveOriginal{}, original, width, height, scale);
    const std::vector<int64_t> factors = scale == 2 ? std::vector<int64_t>{2, 1} : std::vector<int64_t>{1};
    for (const int64_t factor : factors) {
        const auto canvas = requestedAspect(original, double(width), double(height), double(factor));
        if (canvas) return adapted(plan, *canvas, factor);
    }
    for (const int64_t factor : factors) {
        const auto canvas = sourceAspect(original, double(factor));
        if (canvas) return adapted(plan, *canvas, factor);
    }
    return plan;  // no canvas fits: keep the original display
}

Plan Plan::makeCapCutReadability(Size original, Size floor, int64_t width, int64_t height, int64_t scale) {
    requireValidGeometry(usable(original) && std::isfinite(floor.width) && std::isfinite(floor.height) &&
                         floor.width >= kReadableFloorWidth && floor.height >= kReadableFloorHeight &&
                         CanvasLimits::acceptsRequest(width, height, scale));
    const double minimumWidth = std::max(floor.width, double(width) * floor.height / double(height));
    const auto canvas = canvasOfWidth(minimumWidth, double(width), double(height));
    requireValidGeometry(canvas.has_value());
    return adapted(recorded(CapCutReadability{floor}, original, width, height, scale), *canvas, 1);
}

Plan Plan::makeCapCutRefresh(Size original, int64_t width, int64_t height, int64_t scale) {
    // Checked before the floor is searched so that the search is bounded; the
    // readability rule checks the same again.
    requireValidGeometry(usable(original) && CanvasLimits::acceptsRequest(width, height, scale));
    const double floorWidth = refreshFloorWidth(original, double(width), double(height));
    return makeCapCutReadability(original, Size{floorWidth, kReadableFloorHeight}, width, height, scale);
}

Plan::PixelSize Plan::encodedSize(Size source, int64_t width, int64_t height, SourceDetail detail) {
    requireValidGeometry(usable(source) && width >= 1 && height >= 1);
    double boxWidth = double(width);
    double boxHeight = double(height);
    if (detail == SourceDetail::preserve) {
        boxWidth = std::max(boxWidth, source.width);
        boxHeight = std::max(boxHeight, source.height);
    }
    const double fittedWidth = std::min(source.width * boxHeight / source.height, boxWidth);
    const double fittedHeight = std::min(boxWidth * source.height / source.width, boxHeight);
    const double shrink = std::min(std::sqrt(CanvasLimits::maxArea / (fittedWidth * fittedHeight)), 1.0);
    const double encodedWidth = std::floor(fittedWidth * shrink / 2) * 2;
    const double encodedHeight = std::floor(fittedHeight * shrink / 2) * 2;
    requireValidGeometry(encodedWidth >= 2 && encodedHeight >= 2 && CanvasLimits::withinUpperBounds(encodedWidth, encodedHeight));
    return PixelSize{static_cast<int64_t>(encodedWidth), static_cast<int64_t>(encodedHeight)};
}

void Plan::validate() const {
    const Plan fresh = std::holds_alternative<PreserveOriginal>(basis)
                           ? make(original(), requestedWidth, requestedHeight, requestedScale)
                           : makeCapCutReadability(original(), std::get<CapCutReadability>(basis).floor, requestedWidth,
                                                   requestedHeight, requestedScale);
    if (fresh != *this) throw SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::changedPlan);
}

}  // namespace vantoro
