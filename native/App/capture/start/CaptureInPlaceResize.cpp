#include "native/App/capture/start/CaptureInPlaceResize.h"

namespace vantoro {

void CaptureInPlaceResize::readRequest(const DisplayRequest::Dictionary& request) {
    requestedScale = DisplayRequest::integer(request, "scale").value_or(0);
    requestedVirtual = DisplayRequest::boolean(request, "virtual").value_or(false);
}

bool CaptureInPlaceResize::resizesInPlace() const {
    const bool blocked = capCutRefreshActive || fullscreenInvolved || sourceLeftFullScreen || stopFailureHeld ||
                         frontmostCompatibilityApp || recordedFullscreenCompatibilityApp;
    return requestedVirtual && streamsOnVirtualDisplay && occasion == Occasion{} && desktopScale == requestedScale && !blocked;
}

}  // namespace vantoro
