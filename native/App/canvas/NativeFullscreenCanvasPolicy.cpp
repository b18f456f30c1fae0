#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "native/App/canvas/CanvasLimits.h"
#include "native/App/canvas/NativeFullscreenInitialCanvasPlan.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenFinalVerification.h"

namespace vantoro {
namespace {

using Policy = NativeFullscreenCanvasPolicy;

double maxX(const Rect& rect) { return rect.x + rect.width; }
double maxY(const Rect& rect) { return rect.y + rect.height; }

void requireFit(bool condition) {
    if (!condition) throw MacError::message(Policy::kNoFit);
}

void requireLive(const platform::CancellationToken& token, const Policy::Valid& valid) {
    token.checkCancellation();
    if (!valid()) throw platform::CancellationError();
}

// The canvas the display was adapted to before the loop, as the caller passed it.
NativeFullscreenCanvas canvasOf(int64_t width, int64_t height, int64_t scale, const Policy::Applied& applied) {
    if (const auto* planned = std::get_if<Policy::Planned>(&applied)) {
        planned->plan.validate();
        const auto& plan = planned->plan;
        const auto& canvas = planned->canvas;
        requireFit(plan.mode == SourcePreservingCanvasPlan::Mode::adapted && canvas.width == plan.width &&
                   canvas.height == plan.height && canvas.scale == scale &&
                   (plan.scale == canvas.scale || (plan.scale == 2 && canvas.scale == 1)));
        return canvas;
    }
    if (const auto* canvas = std::get_if<NativeFullscreenCanvas>(&applied)) {
        NativeFullscreenInitialCanvasPlan::validate(*canvas, width, height, scale);
        return *canvas;
    }
    return NativeFullscreenCanvas{width, height, scale};
}

// Step one of the loop: the applied canvas, on a display the loop can work with.
NativeFullscreenCanvas appliedCanvas(int64_t width, int64_t height, int64_t scale, const Policy::Applied& applied) {
    const NativeFullscreenCanvas canvas = canvasOf(width, height, scale, applied);
    requireFit(width >= CanvasLimits::minWidth && height >= CanvasLimits::minHeight && (scale == 1 || scale == 2));
    return canvas;
}

// Three equal observations in a row on one canvas, within 11 pauses.
struct Settling {
    std::optional<NativeFullscreenObservation> previous;
    bool previousSeenTwice = false;
    int pauses = 0;

    // Whether `observation` completes three in a row; otherwise it is
    // remembered for the next one, or no-fit once the pauses are spent.
    bool settles(const NativeFullscreenObservation& observation) {
        const bool repeats = previous && *previous == observation;
        if (repeats && previousSeenTwice) return true;
        requireFit(pauses < Policy::kMaximumPauses);
        previousSeenTwice = repeats;
        previous = observation;
        return false;
    }
};

// What the window needs beyond its viewport, in points from the viewport's
// left and top edges; carried from one canvas to the next.
struct Needs {
    double requiredWidth = 0;
    double requiredHeight = 0;
    double carriedWidth = 0;
    double carriedHeight = 0;
};

struct Basis {
    double width = 0;
    double height = 0;
};

// Records the settled window's overflow in `needs` and answers the basis of
// the next growth.
Basis overflowBasis(const NativeFullscreenObservation& observation, Needs& needs, bool visible) {
    const Rect& frame = observation.frame;
    const Rect& viewport = observation.viewport;
    double widthNeed = needs.carriedWidth;
    double heightNeed = needs.carriedHeight;
    if (maxX(frame) > maxX(viewport)) {
        needs.requiredWidth = std::max(needs.requiredWidth, maxX(frame) - viewport.x + Policy::kOverflowMargin);
        widthNeed = needs.requiredWidth;
    }
    if (maxY(frame) > maxY(viewport)) {
        needs.requiredHeight = std::max(needs.requiredHeight, maxY(frame) - viewport.y + Policy::kOverflowMargin);
        heightNeed = needs.requiredHeight;
    }
    if (!visible) return {widthNeed, heightNeed};
    if (needs.requiredWidth > viewport.width) return {needs.requiredWidth, heightNeed};
    return {needs.requiredWidth, needs.requiredHeight};
}

// The settled window is where a canvas can help: the viewport measures the
// canvas, and the window starts inside it.
void requireGrowable(const NativeFullscreenObservation& observation, const NativeFullscreenCanvas& canvas) {
    const Rect& frame = observation.frame;
    const Rect& viewport = observation.viewport;
    const double width = double(canvas.width) / double(canvas.scale);
    const double height = double(canvas.height) / double(canvas.scale);
    requireFit(std::abs(viewport.width - width) <= Policy::kViewportTolerance &&
               std::abs(viewport.height - height) <= Policy::kViewportTolerance);
    requireFit(frame.x >= viewport.x && frame.y >= viewport.y);
}

// The next canvas at scale 1, wide enough for the basis in the display's own
// proportions. The width is computed as extent x canvas width / viewport side,
// multiplying first, so an exact extent does not round up to the next step of 16.
NativeFullscreenCanvas grown(const NativeFullscreenCanvas& canvas, const Basis& basis,
                             const NativeFullscreenObservation& observation, int64_t width, int64_t height) {
    const Rect& frame = observation.frame;
    const Rect& viewport = observation.viewport;
    const double extentWidth = std::max(basis.width, maxX(frame) - viewport.x);
    const double extentHeight = std::max(basis.height, maxY(frame) - viewport.y);
    const double byWidth = extentWidth / viewport.width;
    const double byHeight = extentHeight / viewport.height;
    const double factor = std::max(byWidth, byHeight);
    requireFit(canvas.width >= 1 && canvas.height >= 1 && std::isfinite(factor) && factor > 1 &&
               factor <= Policy::kMaximumGrowth);
    const double scaled = byWidth >= byHeight ? extentWidth * double(canvas.width) / viewport.width
                                              : extentHeight * double(canvas.width) / viewport.height;
    const double newWidth = CanvasLimits::ceil16(scaled);
    const double newHeight = CanvasLimits::even(newWidth * double(height) / double(width));
    requireFit(CanvasLimits::withinUpperBounds(newWidth, newHeight) &&
               newWidth * newHeight <= Policy::kMaximumGrowth * double(width) * double(height));
    requireFit(newWidth > double(canvas.width) || newHeight > double(canvas.height));
    return NativeFullscreenCanvas{int64_t(newWidth), int64_t(newHeight), 1};
}

}  // namespace

bool NativeFullscreenCanvasPolicy::fullyVisible(const NativeFullscreenObservation& observation) {
    const Rect& frame = observation.frame;
    const Rect& viewport = observation.viewport;
    return NativeFullscreenFinalVerification::usable(frame) && NativeFullscreenFinalVerification::usable(viewport) &&
           NativeFullscreenFinalVerification::contains(viewport, frame);
}

QCoro::Task<NativeFullscreenCanvas> NativeFullscreenCanvasPolicy::fit(NativeFullscreenSource source, int64_t width,
                                                                      int64_t height, int64_t scale, Applied applied, Valid valid,
                                                                      Observe observe, Adapt adapt, Pause pause,
                                                                      platform::CancellationToken token) {
    NativeFullscreenCanvas canvas = appliedCanvas(width, height, scale, applied);
    int growths = 0;
    int adaptations = 0;
    Needs needs;
    Settling settling;
    while (true) {
        requireLive(token, valid);
        const NativeFullscreenObservation observation = co_await observe();
        requireLive(token, valid);
        if (observation.source != source) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
        requireFit(NativeFullscreenFinalVerification::usable(observation.frame) &&
                   NativeFullscreenFinalVerification::usable(observation.viewport));
        if (!settling.settles(observation)) {
            co_await pause();
            ++settling.pauses;
            continue;
        }
        requireGrowable(observation, canvas);
        const bool visible = fullyVisible(observation);
        const Basis basis = overflowBasis(observation, needs, visible);
        if (visible && needs.requiredWidth <= observation.viewport.width && needs.requiredHeight <= observation.viewport.height) {
            co_return canvas;
        }
        NativeFullscreenCanvas next{canvas.width, canvas.height, 1};
        if (canvas.scale != 2) {
            requireFit(growths < kMaximumGrowths);
            next = grown(canvas, basis, observation, width, height);
            ++growths;
        }
        requireLive(token, valid);
        const int64_t actualScale = co_await adapt(next.width, next.height, next.scale);
        requireLive(token, valid);
        requireFit(actualScale == 1 && ++adaptations <= kMaximumAdaptations);
        canvas = next;
        needs.carriedWidth = basis.width;
        needs.carriedHeight = basis.height;
        settling = Settling{};
    }
}

}  // namespace vantoro
