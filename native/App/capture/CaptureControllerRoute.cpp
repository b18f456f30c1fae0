// The capture controller's display route: the in-place resize facts, the
// adaptation hold and the system's stop of the current stream.
#include <filesystem>
#include <vector>

#include "native/App/canvas/DesktopRoute.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/recovery/NativeCaptureConnectionPolicy.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;

// Whether a native-fullscreen app takes part in the capture on `adapter`: a
// recorded source, a route that cannot be read, or a fullscreen source on
// the route's display (a probe that fails finds none).
bool fullscreenInvolved(bool sourceRecorded, const VTDesktopAdapter* adapter) {
    if (sourceRecorded) return true;
    const auto route = adapter ? currentDesktopRoute(*adapter) : std::nullopt;
    if (!route) return true;
    try {
        return NativeFullscreenCaptureSource::captureBeforeAdapt(route->display).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

bool frontmostIsCompatibilityApp() {
    const auto front = platform::FrontmostApplication::current();
    return front && NativeCapCutCanvasPlan::isCompatibilityApp(front->bundleIdentifier, front->executablePath);
}

}  // namespace

CaptureInPlaceResize CaptureController::inPlaceResize(const DisplayRequest::Dictionary& requested,
                                                      CaptureInPlaceResize::Occasion occasion) const {
    CaptureInPlaceResize facts;
    facts.streamsOnVirtualDisplay = streamRunning() && virtual_ && virtual_->displayID() != 0;
    facts.capCutRefreshActive = capCut_.refresh() != nullptr;
    facts.fullscreenInvolved = fullscreenInvolved(fullscreenSource_.original().has_value(), virtual_.get());
    facts.sourceLeftFullScreen = fullscreenSource_.leftFullScreen();
    facts.stopFailureHeld = lastStopFailure() != nullptr;
    facts.frontmostCompatibilityApp = frontmostIsCompatibilityApp();
    facts.recordedFullscreenCompatibilityApp =
        fullscreenSource_.original() &&
        NativeCapCutCanvasPlan::isCompatibilityApp(fullscreenSource_.original()->source.window.pid);
    facts.desktopScale = geometry_.desktopScale();
    facts.readRequest(requested);
    facts.occasion = occasion;
    return facts;
}

void CaptureController::requireAdaptationReady(bool requestsVirtualDisplay, CaptureDisplayResize resize) const {
    if (!((resize == CaptureDisplayResize::inPlace && requestsVirtualDisplay) || park_)) {
        NativeCaptureConnectionPolicy::requireDisplayAdaptationReady(requestsVirtualDisplay);
        return;
    }
    std::vector<std::filesystem::path> ownRuns;
    const auto returnSession = fullscreenSource_.pendingReturn() ? fullscreenSource_.pendingReturn()->session : nullptr;
    for (const auto& session : {nativeSpacesSession_, ownedDisplaySession(), returnSession}) {
        if (session) ownRuns.push_back(session->directory());
    }
    NativeCaptureConnectionPolicy::requireDisplayAdaptationReady(ownRuns);
}

bool CaptureController::requiresExplicitResume() const { return streamSlot_.systemStoppedCurrent(); }

}  // namespace vantoro
