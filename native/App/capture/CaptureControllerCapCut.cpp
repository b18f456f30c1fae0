// The capture's CapCut refresh and the admission of a cleanup held only
// because of it.
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capcut/CapCutPreDisplayExitRecovery.h"
#include "native/App/capture/CaptureController.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

void CaptureController::setCapCutRefresh(std::shared_ptr<CapCutFullscreenRefresh> refresh, bool recoveryRestricted,
                                         uint64_t epoch) {
    capCutRefresh_ = std::move(refresh);
    capCutPreDisplayRecoveryRestricted_ = recoveryRestricted;
    capCutPreDisplayExit_.reset();
    if (!recoveryRestricted || !localInputMonitor_ || !globalInputMonitor_) return;
    capCutPreDisplayExit_ =
        CapCutPreDisplayExit{epoch, platform::Clock::current().uptimeSeconds() + kCapCutPreDisplayExitSeconds};
}

bool CaptureController::canReconcileReleasedCapCutCleanup() {
    if (capCutPreDisplayExit_ && capCutPreDisplayExit_->expired(platform::Clock::current().uptimeSeconds())) {
        if (!localDesktopInspection_) finishLocalArrangementInput(true);
        capCutPreDisplayExit_.reset();
    }
    if (!capCutRefresh_) return false;
    if (!capCutCleanupReleased()) return false;
    const CapCutFullscreenRefresh& refresh = *capCutRefresh_;
    const bool exit = refresh.canObservePreDisplayExit();
    const bool final = refresh.canObserveFinalRestoration();
    const bool observed = final || (!refresh.finished() && refresh.finalRestorationObserved());
    if (refresh.entered() || observed || refresh.filled() || (!capCutPreDisplayRecoveryRestricted_ && !exit)) {
        if (refresh.canReconcileCleanup() || final) return true;
        return !refresh.finished() && refresh.finalRestorationObserved();
    }
    // A CapCut exit made before the display changed: only while the start's
    // input watch stands and the cleanup is held by the refresh itself.
    if (!localInputMonitor_ || !globalInputMonitor_ || !capCutPreDisplayExit_) return false;
    if (!exit && !refresh.canReconcileCleanup()) return false;
    return CapCutPreDisplayExitRecovery::heldByRefresh(lastStopFailure());
}

}  // namespace vantoro
