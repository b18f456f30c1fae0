// Stage "stop-stream" of the cleanup: the stream is stopped, or proven ended
// by the system and drained; the encoders are flushed, the idle-sleep
// assertion ends, the local audio mute is retired and its restoration
// awaited, and the capture's background tasks have ended. Nothing here
// throws: what cannot be proven is left in the run.
#include <utility>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stop/CaptureCleanupRun.h"
#include "platform/mac/PowerManagement.h"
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

}  // namespace

QCoro::Task<void> CaptureController::stopStreamStage(CaptureStopRequest request, CaptureCleanupRun& run) {
    const std::shared_ptr<Stream> stream = streamSlot_.currentOr(retainedStreamForStop_);
    const auto binding = stream ? streamBinding(*stream) : std::optional<Binding>();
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
    auto diagnosticMonitor = takeDiagnosticMonitor();
    auto layoutMonitor = std::exchange(layoutMonitor_, std::nullopt);
    if (layoutMonitor) layoutMonitor->cancel();
    auto stopping = stopOrDrain(stream, binding, request, run);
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

QCoro::Task<void> CaptureController::stopOrDrain(std::shared_ptr<Stream> stream, std::optional<Binding> binding,
                                                 CaptureStopRequest request, CaptureCleanupRun& run) {
    if (stream && binding && terminalStreamProven(*binding)) {
        // The system already ended this stream: it refuses a second stop, so
        // its queues are drained instead (the drain flushes the encoders).
        retireLocalAudioUnlessKept(request);
        releaseAssertion();
        auto draining = drainRetained(stream, *binding, run);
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
    releaseAssertion();
    if (!stream) co_return;
    auto stopping = stopCaptureOf(*stream);
    const auto error = co_await std::move(stopping);
    if (!error) {
        retainedStreamForStop_.reset();
        clearStreamBinding(*stream);
        co_return;
    }
    retainedStreamForStop_ = stream;
    // Proven terminal only now, after the stop's completion: a system stop
    // reported meanwhile is seen.
    if (refusedAsAlreadyStopped(*error) && binding && terminalStreamProven(*binding)) {
        auto draining = drainRetained(stream, *binding, run);
        co_await std::move(draining);
        co_return;
    }
    run.streamStopFailure = std::make_exception_ptr(platform::CaptureStreamFailure(*error));
}

QCoro::Task<void> CaptureController::drainRetained(std::shared_ptr<Stream> stream, Binding binding, CaptureCleanupRun& run) {
    retainedStreamForStop_ = stream;
    try {
        auto draining = drainTerminalStream(binding, run.stopGeneration);
        co_await std::move(draining);
    } catch (...) {
        // The stream stays retained for the next run to drain again.
        run.streamStopFailure = std::current_exception();
        co_return;
    }
    retainedStreamForStop_.reset();
    clearStreamBinding(*stream);
}

void CaptureController::retireLocalAudioUnlessKept(CaptureStopRequest request) {
    if (!request.keepLocalAudioMuted) localAudio_.retire();
}

void CaptureController::releaseAssertion() {
    if (assertion_ == 0) return;
    // Whatever the power manager answers, this capture no longer holds it.
    platform::PowerManagement::releaseAssertion(assertion_);
    assertion_ = 0;
}

}  // namespace vantoro
