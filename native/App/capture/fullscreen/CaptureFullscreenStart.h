#pragma once

#include <cstdint>
#include <utility>

#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"

namespace vantoro {

// The fullscreen start of one capture (the source's Space made current on
// the private display, then the canvas grown until the source fits): the
// canvas the fit starts from, how many adaptations the fit has made and how
// often its observations brought the source back to the front, one budget
// for the whole fit. Built when the start's road finds a bound source and
// ended with the fit; what readiness reads stays with the start.
struct CaptureFullscreenStart {
    explicit CaptureFullscreenStart(NativeFullscreenCanvasPolicy::Applied fitStart) : fitStart(std::move(fitStart)) {}

    NativeFullscreenCanvasPolicy::Applied fitStart;
    uint8_t adaptationOrdinal = 0;
    int observationRetries = 0;
};

}  // namespace vantoro
