// The cleanup run: the order of its stages, the local input watch around
// them, the holds they share and the completion.
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/fullscreen/CaptureFullscreenCleanup.h"
#include "native/App/capture/stop/CaptureCleanupRun.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/tasks/ScopeExit.h"

namespace vantoro {
QCoro::Task<void> CaptureController::performCaptureStop(CaptureStopRequest request) {
    CaptureCleanupRun run;
    run.request = request;
    // The reports that follow read this run's evidence from now on.
    cleanupEvidence_ = run.evidence;
    setCleanupStage(CaptureCleanupStage::stopStream);
    sourceOverflow_.reset();
    auto stopping = stopStreamStage(request, run);
    co_await std::move(stopping);
    beginLocalInputWatch(run);
    // The exit of the watch runs once on every way out from here on.
    const platform::ScopeExit finishWatch([this, &run] { finishLocalInputWatch(run); });
    auto rest = cleanupAfterInputWatch(request, run);
    co_await std::move(rest);
}

void CaptureController::beginLocalInputWatch(CaptureCleanupRun& run) {
    // The start's monitors stay only to watch a CapCut exit made before the
    // display changed; otherwise they give way to the cleanup's own.
    decideCapCutExitObservation(run);
    if (run.monitorsRetained) {
        run.inputWatch = inputWatch_.adopt();
        return;
    }
    cleanupDesktops_.dropInputMonitors();
    run.inputWatch = cleanupDesktops_.watchLocalInput();
}

void CaptureController::finishLocalInputWatch(CaptureCleanupRun& run) {
    // A CapCut exit a later stop may still observe keeps its watch and record.
    if (run.exitRetryKept) {
        run.inputWatch.keep();
        return;
    }
    run.inputWatch.end();
    capCut_.forgetExit();
}

QCoro::Task<void> CaptureController::cleanupAfterInputWatch(CaptureStopRequest request, CaptureCleanupRun& run) {
    geometry_.leaveDisplay();
    std::exception_ptr desktopsFailure;
    if (!request.keepSession) {
        setCleanupStage(CaptureCleanupStage::restoreOwnedDesktops);
        try {
            auto restoring = cleanupDesktops_.restoreOwnedDesktops();
            co_await std::move(restoring);
        } catch (...) {
            desktopsFailure = std::current_exception();
        }
    }
    // The stream's failure is the one reported: the desktops' own result is
    // secondary to a stream that may still be delivering.
    if (run.streamStopFailure) holdCapture(run.streamStopFailure);
    if (desktopsFailure) holdCapture(desktopsFailure);
    if (request.keepVirtual) {
        if (*run.audioRestoreFailure) holdAudio(*run.audioRestoreFailure);
        co_return;
    }
    auto leavingCapCut = leaveCapCutBeforeDisplayRestore(run);
    co_await std::move(leavingCapCut);
    if (windows_.gestureWindows() == WindowLayoutController::GestureWindows::undoAtStop) {
        auto gestures = restoreGestureWindowsAtStop();
        co_await std::move(gestures);
    }
    captureFullscreenReturnAtStop(run);
    forgetUncreatedOwnedDisplay();
    if (fullscreenSource_.original() && virtual_) {
        // A native-fullscreen source's display goes back by the journaled
        // teardown; closing it plainly would lose the source's Space.
        CaptureFullscreenCleanup fullscreen(*this, fullscreenSource_, run.stopGeneration, *run.evidence);
        auto tearing = fullscreen.run(run.cleanupSession);
        co_await std::move(tearing);
        finishOwnedDisplay();
    } else {
        auto restoring = restoreNormalDisplay(run.stopGeneration);
        co_await std::move(restoring);
    }
    auto restoringCapCut = restoreCapCutAfterDisplayRestore(run);
    co_await std::move(restoringCapCut);
    completeCleanup();
    if (*run.audioRestoreFailure) holdAudio(*run.audioRestoreFailure);
}

void CaptureController::holdCapture(std::exception_ptr error) {
    // The Mac's own audio comes back even when the stop meant to keep it
    // muted: nothing of this capture will stream again before a review.
    localAudio_.retire();
    nativeSpacesStatus_ = CaptureStopTexts::captureHeld;
    std::rethrow_exception(error);
}

void CaptureController::holdAudio(std::exception_ptr error) {
    nativeSpacesStatus_ = CaptureStopTexts::audioHeld;
    std::rethrow_exception(error);
}

void CaptureController::completeCleanup() {
    capCut_.end();
    forgetSourceGeometry();
}

void CaptureController::forgetSourceGeometry() {
    // The source's original geometry is what a kept private display still
    // needs to be given back; once it is gone, a new capture plans afresh.
    if (!virtual_) geometry_.forgetSource();
}

CaptureCleanupDesktops CaptureController::ownCleanupDesktops() {
    CaptureCleanupDesktops desktops;
    desktops.restoreOwnedDesktops = [this] { return restoreNativeDesktops(false); };
    desktops.dropInputMonitors = [this] {
        if (!localDesktopInspection_) inputWatch_.end();
    };
    desktops.watchLocalInput = [this] { return watchLocalArrangementInput(); };
    return desktops;
}

}  // namespace vantoro
