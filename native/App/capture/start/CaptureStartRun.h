#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <memory>

#include "native/App/canvas/NativeFullscreenCanvas.h"
#include "native/App/capture/start/CaptureCanvasRequest.h"
#include "native/App/capture/start/CaptureDisplayResize.h"
#include "native/App/capture/startup/CaptureStartupLayoutOwner.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenStartupPresentation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "platform/types/Size.h"

namespace vantoro {

class VTDesktopAdapter;

// What one capture start keeps for its whole run: the caller's request and
// tests, the generation and input epoch it runs under, and the display it
// captures, which every stage reads here.
struct CaptureStartRun {
    // A capture, or the display route probe's start: that one prepares the
    // private display, reads its mirror route back and returns with no
    // arrangement, readiness or stream.
    enum class Purpose { capture, routeProbe };

    Purpose purpose = Purpose::capture;
    CaptureCanvasRequest canvas;
    std::function<bool()> stillValid;
    std::optional<platform::Size> minimumLogicalSize;
    bool yieldToLocalInput = false;
    // Whether this start resizes the running private display in place.
    CaptureDisplayResize resize = CaptureDisplayResize::restart;
    // The request's private display, unless an earlier CapCut refresh forbids it.
    bool wantsVirtual = false;
    bool parkAtStart = false;
    int64_t generation = 0;
    uint64_t inputEpoch = 0;
    uint32_t captured = 0;
    // The private display's road: its adapter (kept even once the controller
    // lets it go) and the display the Spaces session manages.
    std::shared_ptr<VTDesktopAdapter> adapter;
    uint32_t managed = 0;
    // The app layout must stay whole (a minimum app size, a compatible
    // layout or a compatibility app); the start then took the overflow
    // baseline and names the layout's owner for the readiness stage.
    bool layoutRequired = false;
    std::optional<CaptureStartupLayoutOwner> layoutOwner;
    // The canvas the private display is made at when the start planned one
    // (the probe's initial canvas, an adapted source-preserving plan, a
    // readable canvas for a compatibility app) in place of the request's,
    // and the probe's initial canvas alone, where the fit then starts.
    std::optional<NativeFullscreenCanvas> plannedCanvas;
    std::optional<NativeFullscreenCanvas> initialCanvas;
    // The app in native full screen the start found in front before any
    // display effect (first before the layout was read, then once more just
    // before the display is prepared) and its presentation as the fullscreen
    // start hands it over to readiness.
    std::optional<NativeFullscreenSource> firstSource;
    std::optional<NativeFullscreenSource> fullscreenSource;
    std::optional<NativeFullscreenStartupPresentation> startupPresentation;
    // The route probe's readback as compact JSON, once it was read.
    std::optional<std::string> routeReadback;

    bool probesRouteOnly() const { return purpose == Purpose::routeProbe; }
};

}  // namespace vantoro
