#pragma once

#include <cstdint>
#include <variant>

#include "platform/types/Size.h"

namespace vantoro {

// The canvas a capture streams, planned from the viewer's requested canvas and
// the source's original size in points. A plan keeps its inputs unchanged, so
// that `validate()` can compute it again and refuse one that was altered.
// Pure computation: every operation is static or const, and throws
// SourceCanvasPlanFailure instead of returning a partial result.
struct SourcePreservingCanvasPlan {
    // A compatibility app made readable: its canvas is at least `floor` points.
    struct CapCutReadability {
        platform::Size floor;
        bool operator==(const CapCutReadability&) const = default;
    };
    // An ordinary app: the canvas keeps at least the original size in points.
    struct PreserveOriginal {
        bool operator==(const PreserveOriginal&) const = default;
    };
    using Basis = std::variant<CapCutReadability, PreserveOriginal>;

    // `adapted`: capture runs on a display adapted to width x height at scale;
    // `originalDisplay`: no canvas fits and capture keeps the original display.
    enum class Mode { adapted, originalDisplay };

    // Whether the encoded size may grow to the source's own size.
    enum class SourceDetail { aspectOnly, preserve };

    struct PixelSize {
        int64_t width = 0;
        int64_t height = 0;
        bool operator==(const PixelSize&) const = default;
    };

    Basis basis = PreserveOriginal{};
    double originalWidth = 0;
    double originalHeight = 0;
    int64_t requestedWidth = 0;
    int64_t requestedHeight = 0;
    int64_t requestedScale = 0;
    Mode mode = Mode::originalDisplay;
    int64_t width = 0;
    int64_t height = 0;
    int64_t scale = 1;

    bool operator==(const SourcePreservingCanvasPlan&) const = default;

    // The plan of an ordinary app: scale 2 before scale 1, the requested
    // aspect before the source's, and `originalDisplay` (0 by 0 at scale 1)
    // when nothing fits. Throws invalidGeometry for an unusable original or
    // an unacceptable request.
    static SourcePreservingCanvasPlan make(platform::Size original, int64_t width, int64_t height, int64_t scale);
    // The plan of a compatibility app at scale 1 whatever was asked: wide
    // enough for `floor` (at least 1280 by 360 points) in the requested aspect.
    // Throws invalidGeometry for unusable inputs or a canvas that does not fit.
    static SourcePreservingCanvasPlan makeCapCutReadability(platform::Size original, platform::Size floor, int64_t width,
                                                            int64_t height, int64_t scale);
    // The readability plan of a CapCut fullscreen refresh: its floor width is
    // 1280 for a portrait request, else the original width (at least 1280),
    // grown towards the requested width as far as the limits allow; its floor
    // height is 360. Throws invalidGeometry like the readability plan.
    static SourcePreservingCanvasPlan makeCapCutRefresh(platform::Size original, int64_t width, int64_t height, int64_t scale);

    // The encoded video size for a source of `source` aspect in a width x
    // height box (grown to the source's size when preserving detail), shrunk
    // to the area limit and rounded down to even. Throws invalidGeometry for
    // an unusable source or box, or a result outside the limits.
    static PixelSize encodedSize(platform::Size source, int64_t width, int64_t height, SourceDetail detail);

    // Throws invalidGeometry when the stored inputs are no longer acceptable,
    // changedPlan when the stored result differs from a fresh computation.
    void validate() const;

    platform::Size original() const { return {originalWidth, originalHeight}; }
};

}  // namespace vantoro
