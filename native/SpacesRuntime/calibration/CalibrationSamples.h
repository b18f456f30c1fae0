#pragma once

#include "native/SpacesRuntime/model/OwnedStickyFixtureSample.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// What one calibration child measured: its fixture window and the window's
// three samples (normal, joined to all Spaces, normal again).
struct CalibrationSamples {
    Window fixture;
    OwnedStickyFixtureSample normalBefore;
    OwnedStickyFixtureSample sticky;
    OwnedStickyFixtureSample normalAfter;

    bool operator==(const CalibrationSamples&) const = default;
};

}  // namespace vantoro
