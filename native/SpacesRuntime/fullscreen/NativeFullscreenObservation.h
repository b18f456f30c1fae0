#pragma once

#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// One observation of a fullscreen source and of the display that shows it.
// `frame` is all zeros when only the display was observed. Frames and
// viewports compare exactly: two observations a fraction of a point apart
// are different observations.
struct NativeFullscreenObservation {
    NativeFullscreenSource source;
    Rect frame;
    Rect viewport;
    // The window itself was read and matched (its accessibility element,
    // window-list row, Space membership and process start time).
    bool sourceObserved = false;
    // Its identity was proven by the window server's numbers alone, without
    // an accessibility read.
    bool numericIdentityVerified = false;

    bool operator==(const NativeFullscreenObservation&) const = default;
};

}  // namespace vantoro
