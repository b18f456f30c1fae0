// Stage "stop-stream" of the cleanup: the stream is stopped, or proven ended
// by the system and drained; the encoders are flushed, the idle-sleep
// assertion ends, the local audio mute is retired and its restoration
// awaited, and the capture's background tasks have ended. Nothing here
// throws: what cannot be proven is left in the run.
#include <utility>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stop/CaptureCleanupRun.h"
#include "platform/screencapture/CaptureStreamFailure.h"
#include "platform/tasks/TaskCompletion.h"

namespace vantoro {
namespace {

// The stream's stop, with the error it completed with.
QCoro::Task<std::optional<platform::CaptureStreamError>> stopCaptureOf(platform::ScreenCaptureStream& stream) {
    auto outcome = std::make_shared<std::optional<platform::CaptureStreamError>>();
    platform::TaskCompletion stopped;
    stream.stopCapture([outcome, stopped](std::optional<platform::CaptureStreamError> error) mutable {
        *outcome = std::move(error);
        stopped.complete();
    });
    co_await stopped.wait();
    co_return *outcome;
}

bool refusedAsAlreadyStopped(const platform::CaptureStreamError& error) {
    return error.domain == platform::CaptureStreamError::streamDomain && error.code == platform::CaptureStreamError::failedToStop;
}

void releaseSleepAssertion(CaptureStream* owner) {
    if (owner) owner->sleepAssertion().release();
}

}  // namespace

QCoro::Task<void> CaptureController::stopStreamStage(CaptureStopRequest request, CaptureCleanupRun& run) {
    const std::shared_ptr<CaptureStream> owner = streamSlot_.awaitingStop();
    const auto binding = owner ? streamSlot_.binding(*owner->stream()) : std::optional<Binding>();
    // Raised before anything is stopped: every check of the capture being
    // stopped fails from here on.
    run.stopGeneration = raiseGeneration();
    callbacks.activeFailure = nullptr;
    streamSlot_.empty();
    run.cleanupSession = nativeSpacesSession_ ? nativeSpacesSession_ : ownedDisplaySession();
    // The stopped capture's records stay for the owner to save while the switch is on.
    diagnostics_.endCapture(run.stopGeneration, diagnostics_.collecting());
    // The background tasks are cancelled now and awaited once the audio is back.
    const auto arrangement = nativeSpacesTask_;
    if (arrangement) arrangement->token.cancel();
    auto diagnosticMonitor = takeDiagnosticMonitor(owner.get());
    auto layoutMonitor = owner ? owner->monitors().endLayoutCheck() : std::nullopt;
    auto stopping = stopOrDrain(owner, binding, request, run);
    co_await std::move(stopping);
    if (!request.keepLocalAudioMuted) {
        try {
            auto restoring = localAudio_.awaitRestoration();
            co_await std::move(restoring);
        } catch (...) {
            *run.audioRestoreFailure = std::current_exception();
        }
    }
    auto ending = awaitBackgroundEnds(arrangement, std::move(diagnosticMonitor), std::move(layoutMonitor));
    co_await std::move(ending);
}

QCoro::Task<void> CaptureController::awaitBackgroundEnds(std::optional<NativeSpacesTask> arrangement,
                                                         std::optional<platform::MainTask> diagnosticMonitor,
                                                         std::optional<platform::MainTask> layoutMonitor) {
    // The arrangement's own error is its caller's; the stop only needs it ended.
    if (arrangement) co_await arrangement->ended.wait();
    if (diagnosticMonitor) co_await diagnosticMonitor->ended();
    if (layoutMonitor) co_await layoutMonitor->ended();
}

QCoro::Task<void> CaptureController::stopOrDrain(std::shared_ptr<CaptureStream> owner, std::optional<Binding> binding,
                                                 CaptureStopRequest request, CaptureCleanupRun& run) {
    if (owner && binding && streamSlot_.proven(*binding)) {
        // The system already ended this stream: it refuses a second stop, so
        // its queues are drained instead (the drain flushes the encoders).
        retireLocalAudioUnlessKept(request);
        releaseSleepAssertion(owner.get());
        auto draining = drainRetained(owner, *binding, run);
        co_await std::move(draining);
        co_return;
    }
    onQueue<bool>(videoQueue_, [this] {
        stopVideoOutput();
        return true;
    });
    onQueue<bool>(audioQueue_, [this] {
        stopAudioOutput();
        return true;
    });
    retireLocalAudioUnlessKept(request);
    releaseSleepAssertion(owner.get());
    if (!owner) co_return;
    auto stopping = stopCaptureOf(*owner->stream());
    const auto error = co_await std::move(stopping);
    if (!error) {
        // Proven stopped: the slot lets the owner go.
        streamSlot_.clearBinding(*owner->stream());
        co_return;
    }
    owner->keepForNextStop();
    // Proven terminal only now, after the stop's completion: a system stop
    // reported meanwhile is seen.
    if (refusedAsAlreadyStopped(*error) && binding && streamSlot_.proven(*binding)) {
        auto draining = drainRetained(owner, *binding, run);
        co_await std::move(draining);
        co_return;
    }
    run.streamStopFailure = std::make_exception_ptr(platform::CaptureStreamFailure(*error));
}

QCoro::Task<void> CaptureController::drainRetained(std::shared_ptr<CaptureStream> owner, Binding binding,
                                                   CaptureCleanupRun& run) {
    owner->keepForNextStop();
    try {
        auto draining = drainTerminalStream(binding, run.stopGeneration);
        co_await std::move(draining);
    } catch (...) {
        // The stream stays retained for the next run to drain again.
        run.streamStopFailure = std::current_exception();
        co_return;
    }
    streamSlot_.clearBinding(*owner->stream());
}

void CaptureController::retireLocalAudioUnlessKept(CaptureStopRequest request) {
    if (!request.keepLocalAudioMuted) localAudio_.retire();
}

}  // namespace vantoro
