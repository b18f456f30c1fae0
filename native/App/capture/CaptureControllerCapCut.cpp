// The capture's CapCut refresh and the admission of a cleanup held only
// because of it.
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capcut/CapCutPreDisplayExitRecovery.h"
#include "native/App/capture/CaptureController.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

void CaptureController::setCapCutRefresh(std::shared_ptr<CapCutFullscreenRefresh> refresh, bool recoveryRestricted,
                                         uint64_t epoch) {
    std::optional<CapCutPreDisplayExit> exit;
    if (recoveryRestricted && inputWatch_.complete()) {
        exit = CapCutPreDisplayExit::madeAt(epoch, platform::Clock::current().uptimeSeconds());
    }
    capCut_.begin(std::move(refresh), recoveryRestricted, std::move(exit));
}

void CaptureController::expireOverdueCapCutExit() {
    if (capCut_.forgetExpiredExit(platform::Clock::current().uptimeSeconds()) && !localDesktopInspection_) inputWatch_.end();
}

bool CaptureController::releasedCapCutCleanupReconcilable() const {
    if (!capCut_.refresh()) return false;
    if (!capCutCleanupReleased()) return false;
    const CapCutFullscreenRefresh& refresh = *capCut_.refresh();
    const bool exit = refresh.canObservePreDisplayExit();
    const bool final = refresh.canObserveFinalRestoration();
    const bool observed = final || (!refresh.finished() && refresh.finalRestorationObserved());
    if (refresh.entered() || observed || refresh.filled() || (!capCut_.recoveryRestricted() && !exit)) {
        if (refresh.canReconcileCleanup() || final) return true;
        return !refresh.finished() && refresh.finalRestorationObserved();
    }
    // A CapCut exit made before the display changed: only while the start's
    // input watch stands and the cleanup is held by the refresh itself.
    if (!inputWatch_.complete() || !capCut_.preDisplayExit()) return false;
    if (!exit && !refresh.canReconcileCleanup()) return false;
    return CapCutPreDisplayExitRecovery::heldByRefresh(lastStopFailure());
}

}  // namespace vantoro
