// The way out of a cleanup held only by CapCut once the display is back and
// nothing else of the capture is left: the stop observes CapCut's final
// state again instead of running the display cleanup a second time, and a
// stop that found such a hold looks again a few times before it gives up.
#include <chrono>

#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/ScopeExit.h"
#include "platform/types/ThrownAs.h"

namespace vantoro {
namespace {

using Case = CapCutRefreshFailure::Case;

// Reads of the pending action an observation may take, 100 ms apart.
constexpr int64_t kReleasedObservationReads = 80;
constexpr std::chrono::milliseconds kObservationPause{100};
// The further looks a stop takes at a released hold, each after this wait.
constexpr int kReleasedRetries = 3;
constexpr std::chrono::milliseconds kRetryWait{200};

}  // namespace

bool CaptureController::finalRestorationInView(const CapCutFullscreenRefresh& refresh) {
    return !refresh.finished() && (refresh.canObserveFinalRestoration() || refresh.finalRestorationObserved());
}

QCoro::Task<void> CaptureController::runStopCleanup(CaptureStopRequest request) {
    const auto refresh = capCut_.refresh();
    if (refresh && platform::thrownAs<CapCutRefreshFailure>(lastStopFailure()) && finalRestorationInView(*refresh)) {
        expireOverdueCapCutExit();
        if (releasedCapCutCleanupReconcilable()) {
            auto observing = observeReleasedCapCutAfterAudio(request, refresh);
            co_await std::move(observing);
            co_return;
        }
    }
    auto cleaning = performCaptureStop(request);
    co_await std::move(cleaning);
}

QCoro::Task<void> CaptureController::observeReleasedCapCutAfterAudio(CaptureStopRequest request,
                                                                     std::shared_ptr<CapCutFullscreenRefresh> refresh) {
    if (!request.keepLocalAudioMuted) {
        localAudio_.retire();
        auto restoring = localAudio_.awaitRestoration();
        co_await std::move(restoring);
    }
    auto observing = observeReleasedCapCutFinalRestoration(std::move(refresh), request.keepLocalAudioMuted);
    co_await std::move(observing);
}

QCoro::Task<void> CaptureController::retryReleasedCapCutHold(bool keepLocalAudioMuted) {
    const CaptureStopRequest request = CaptureStopRequest::full(keepLocalAudioMuted);
    const auto cleanup = [this](CaptureStopRequest settled) { return performCaptureStop(settled); };
    for (int attempt = 0; attempt < kReleasedRetries; ++attempt) {
        const auto held = lastStopFailure();
        if (!held || !capCut_.refresh() || !capCutCleanupReleased()) co_return;
        retainCleanupDiagnostic(held);
        try {
            auto waiting = platform::Clock::current().pause(kRetryWait);
            co_await std::move(waiting);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        const auto refresh = capCut_.refresh();
        if (!refresh) co_return;
        const bool inView = finalRestorationInView(*refresh);
        if (!refresh->entered() && !refresh->filled() && !inView &&
            (refresh->canObservePreDisplayExit() || capCut_.recoveryRestricted())) {
            // Still in the exit made before the display changed.
            expireOverdueCapCutExit();
            if (!releasedCapCutCleanupReconcilable()) co_return;
            auto requested = stopCoordinator().request(request, CaptureStopCoordinator::Origin::followUp, cleanup);
            co_await std::move(requested);
        } else if (refresh->canReconcileCleanup() && !refresh->finalRestorationObserved()) {
            auto requested = stopCoordinator().request(request, CaptureStopCoordinator::Origin::followUp, cleanup);
            co_await std::move(requested);
        } else if (inView && platform::thrownAs<CapCutRefreshFailure>(held)) {
            auto requested = stopCoordinator().request(
                request, CaptureStopCoordinator::Origin::followUp,
                [this, refresh](CaptureStopRequest settled) { return observeReleasedCapCutAfterAudio(settled, refresh); });
            co_await std::move(requested);
        } else {
            co_return;
        }
    }
}

QCoro::Task<void> CaptureController::observeReleasedCapCutFinalRestoration(std::shared_ptr<CapCutFullscreenRefresh> refresh,
                                                                           bool keepLocalAudioMuted) {
    expireOverdueCapCutExit();
    if (!releasedCapCutCleanupReconcilable() || !refresh || capCut_.refresh() != refresh) {
        throw CapCutRefreshFailure(Case::held);
    }
    // Every way out removes what this observation installed, and only that.
    auto watch = watchLocalArrangementInput();
    const platform::ScopeExit endWatch([&watch] { watch.end(); });
    if (!inputWatch_.complete()) throw CapCutRefreshFailure(Case::held);
    const int64_t generation = generation_;
    const uint64_t epoch = windows_.interactionRevision();
    // The owner touching the Mac while CapCut settles keeps the hold.
    const auto valid = [this, generation, epoch, refresh] {
        if (generation_ != generation || windows_.interactionRevision() != epoch) return false;
        expireOverdueCapCutExit();
        return releasedCapCutCleanupReconcilable() && capCut_.refresh() == refresh;
    };
    if (refresh->canObserveFinalRestoration()) {
        auto observing = refresh->reconcilePending(kReleasedObservationReads, valid, []() -> QCoro::Task<void> {
            auto pausing = platform::Clock::current().pause(kObservationPause);
            co_await std::move(pausing);
        });
        co_await std::move(observing);
        refresh->setFinalRestorationObserved();
    } else if (refresh->finished() || !refresh->finalRestorationObserved()) {
        throw CapCutRefreshFailure(Case::held);
    }
    if (!valid()) throw platform::CancellationError();
    if (keepLocalAudioMuted) {
        localAudio_.requireConnectionReady();
    } else {
        localAudio_.requireRestored();
    }
    RunHolds::requireNoPendingTeardown();
    if (nativeSpacesMode_) NativeSpacesSession::requireAutomaticSetupReady();
    refresh->completeObservedFinalRestoration(valid);
    capCut_.end();
}

}  // namespace vantoro
