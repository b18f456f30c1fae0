#pragma once

#include <cstdint>
#include <optional>

#include "native/App/canvas/NativeFullscreenCanvas.h"

namespace vantoro {

// The canvas of the private display on the road that adapts the desktop and
// arranges other apps' windows on it, as it grows for a single window that
// does not fit. It starts at the requested canvas; every growth starts from
// the size the last one reached, so a second growth builds on the first.
class DesktopEnlargement {
public:
    // The most a single growth widens the canvas.
    static constexpr double kMaximumFactor = 1.5;

    DesktopEnlargement(int64_t requestedWidth, int64_t requestedHeight);

    // The canvas `factor` times wider than the current one, at scale 1: the
    // width rounded up to a multiple of 16, the height in the requested
    // proportions rounded up to an even number. Nothing when a size is not
    // positive, the factor is not above 1 and at most 1.5, the canvas would
    // not grow, or it breaks the canvas limits or exceeds one and a half
    // times the requested area (the viewer's picture must stay legible).
    std::optional<NativeFullscreenCanvas> grown(double factor) const;
    // The display now has `canvas`; the next growth starts from it.
    void reach(const NativeFullscreenCanvas& canvas);

    int64_t width() const { return width_; }
    int64_t height() const { return height_; }

private:
    int64_t requestedWidth_;
    int64_t requestedHeight_;
    int64_t width_;
    int64_t height_;
};

}  // namespace vantoro
