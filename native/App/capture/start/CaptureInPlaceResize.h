#pragma once

#include <cstdint>

#include "native/App/canvas/DisplayRequest.h"

namespace vantoro {

// The facts that decide whether a viewer's new display request can be served
// by resizing the running private display in place instead of starting the
// capture afresh. The session's lifecycle (SessionLifecycle::startStream)
// has the capture controller gather them at the beginning of each capture
// start of a session and hands the decision to that start
// (`CaptureDisplayResize`), whose adaptation hold reads it.
struct CaptureInPlaceResize {
    // Why the session is starting a capture, any of which needs a full start.
    struct Occasion {
        bool freshSession = false;
        bool prepareApplications = false;
        bool hasCanvasIntent = false;
        bool restoringFit = false;

        bool operator==(const Occasion&) const = default;
    };

    // A stream runs on the adapter's virtual display.
    bool streamsOnVirtualDisplay = false;
    bool capCutRefreshActive = false;
    // A native-fullscreen source is recorded, the route cannot be read, or
    // the route's display shows a native-fullscreen app.
    bool fullscreenInvolved = false;
    bool sourceLeftFullScreen = false;
    // The last stop's cleanup failed.
    bool stopFailureHeld = false;
    bool frontmostCompatibilityApp = false;
    bool recordedFullscreenCompatibilityApp = false;
    int64_t desktopScale = 1;
    // The request's "scale" when it is an integer, else 0.
    int64_t requestedScale = 0;
    // The request's "virtual" when it is a boolean, else false.
    bool requestedVirtual = false;
    Occasion occasion;

    bool operator==(const CaptureInPlaceResize&) const = default;

    // Fills the two facts taken from the viewer's request.
    void readRequest(const DisplayRequest::Dictionary& request);
    // A virtual display asked for and streaming, no reason for a full start,
    // the same scale, and nothing fullscreen, compatibility or failed involved.
    bool resizesInPlace() const;
};

}  // namespace vantoro
