// CapCut in the cleanup run: whether the run still observes an exit from
// full screen that the start made before the display changed, the check
// every CapCut step of the run asks before it acts, the leave before the
// display stages, the restore once the display is back, and the ending a
// CapCut failure takes. A CapCut failure never keeps the Mac's display from
// coming back: the leave's error is carried past the display stages and
// weighed last.
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capcut/CapCutPreDisplayExitRecovery.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/capcut/CapCutClockPause.h"
#include "native/App/capture/stop/CaptureCleanupRun.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

void CaptureController::decideCapCutExitObservation(CaptureCleanupRun& run) {
    const bool restricted = capCut_.recoveryRestricted();
    bool observes = restricted;
    if (capCut_.refresh()) {
        const CapCutFullscreenRefresh& refresh = *capCut_.refresh();
        // Once CapCut was back in full screen (or filled the display), or its
        // final restoration is under way, there is no earlier exit to watch.
        observes = !(refresh.entered() || finalRestorationInView(refresh) || refresh.filled()) &&
                   (restricted || refresh.canObservePreDisplayExit());
    }
    run.capCutExitApplies = observes;
    run.monitorsRetained = observes && capCut_.preDisplayExit() && inputWatch_.complete() && !localDesktopInspection_;
}

bool CaptureController::capCutCleanupValid(const CaptureCleanupRun& run) {
    if (generation_ != run.stopGeneration) return false;
    // Without an exit to observe the refresh guards its own actions.
    if (!run.capCutExitApplies) return true;
    const auto& exit = capCut_.preDisplayExit();
    if (!exit || exit->expired(platform::Clock::current().uptimeSeconds())) return false;
    if (exit->epoch != windows_.interactionRevision()) return false;
    if (!run.monitorsRetained || !inputWatch_.complete()) return false;
    if (!capCut_.refresh()) return false;
    const CapCutFullscreenRefresh& refresh = *capCut_.refresh();
    if (refresh.canObservePreDisplayExit() || refresh.canObserveFinalRestoration()) return true;
    // Anything else needs the Mac exactly as it was before the display changed.
    try {
        if (*run.audioRestoreFailure || !exit->binding) return false;
        if (CapCutPreDisplayBinding::read(exit->binding->display) != exit->binding) return false;
        if (run.request.keepLocalAudioMuted) {
            localAudio_.requireConnectionReady();
        } else {
            localAudio_.requireRestored();
        }
        RunHolds::requireNoPendingTeardown();
        if (nativeSpacesMode_) NativeSpacesSession::requireAutomaticSetupReady();
        const auto front = platform::FrontmostApplication::current();
        if (!front || front->pid != refresh.target().identity().pid) return false;
        return refresh.target().selectedPresentation();
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> CaptureController::leaveCapCutBeforeDisplayRestore(CaptureCleanupRun& run) {
    run.capCutLeaveFailure = nullptr;
    if (!capCut_.refresh()) co_return;
    setCleanupStage(CaptureCleanupStage::capcutLeaveFullscreen);
    const auto refresh = capCut_.refresh();
    try {
        auto leaving = refresh->leaveBeforeDisplayRestore([this, &run] { return capCutCleanupValid(run); }, capCutClockPause());
        co_await std::move(leaving);
    } catch (...) {
        run.capCutLeaveFailure = std::current_exception();
    }
}

QCoro::Task<void> CaptureController::restoreCapCutAfterDisplayRestore(CaptureCleanupRun& run) {
    std::exception_ptr failure = run.capCutLeaveFailure;
    if (!virtual_ && capCut_.refresh()) {
        setCleanupStage(CaptureCleanupStage::capcutRestoreFullscreen);
        const auto refresh = capCut_.refresh();
        try {
            auto restoring =
                refresh->finishAfterDisplayRestore([this, &run] { return capCutCleanupValid(run); }, capCutClockPause());
            co_await std::move(restoring);
            // CapCut is back: a failed leave is forgiven.
            failure = nullptr;
        } catch (const platform::CancellationError&) {
            // A restoration still in view is held for a later observation.
            failure = refresh->canObserveFinalRestoration()
                          ? std::make_exception_ptr(CapCutRefreshFailure(CapCutRefreshFailure::Case::held))
                          : std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) endWithCapCutFailure(run, failure);
}

void CaptureController::endWithCapCutFailure(CaptureCleanupRun& run, std::exception_ptr failure) {
    forgetSourceGeometry();
    if (capCut_.refresh() && !*run.audioRestoreFailure) {
        const CapCutFullscreenRefresh& refresh = *capCut_.refresh();
        const auto& exit = capCut_.preDisplayExit();
        const bool monitors = run.monitorsRetained && inputWatch_.complete() && exit &&
                              exit->epoch == windows_.interactionRevision() &&
                              !exit->expired(platform::Clock::current().uptimeSeconds());
        const bool eligible = refresh.canObservePreDisplayExit() || refresh.canReconcileCleanup();
        run.exitRetryKept = CapCutPreDisplayExitRecovery::mayRetry(failure, capCutCleanupReleased(), monitors,
                                                                   exit ? std::optional(exit->epoch) : std::nullopt, eligible);
    }
    nativeSpacesStatus_ = CaptureStopTexts::capCutHeld;
    std::rethrow_exception(failure);
}

bool CaptureController::capCutCleanupReleased() const { return idleIgnoring({CaptureActivity::desktopArrangement}); }

}  // namespace vantoro
