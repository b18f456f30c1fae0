// A browser session's end while access stays on, and the capture stop after a park.

#include <chrono>

#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/shell/session/SessionHost.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

constexpr std::chrono::seconds kParkSeconds{180};
constexpr const char* kSystemStopText =
    "macOS ended screen sharing. Access is off. Pairing is kept. Choose Start to start a new connection.";
// The system stop's evidence rows: recovered, or access turned off.
constexpr int64_t kSystemStopRecoveredCode = 7080;
constexpr int64_t kSystemStopAccessOffCode = 7081;

bool parks(SessionFailureReason reason) {
    return reason == SessionFailureReason::browserStop || reason == SessionFailureReason::transportStatus ||
           reason == SessionFailureReason::transportExit;
}

}  // namespace

void SessionLifecycle::failSession(const SessionFailure& failure) {
    if (!host_.accessOn()) return;
    if (failure.expectedOperation && *failure.expectedOperation != operation_) return;
    if (failure.expectedSession && *failure.expectedSession != served_.session) return;
    if (failure.reason == SessionFailureReason::captureSystemStopped && !recoverAfterSystemStop()) {
        services_.diagnostics->noteDiagnosticEvent(kEvidenceStage, 0, 0, kSystemStopAccessOffCode);
        turnAccessOff();
        host_.tellOwner(kSystemStopText);
        return;
    }
    host_.noteSessionFailed(failure.reason);
    cancelRecovery();
    dropSessionRequests();

    const std::string ended = closeFailedSession();
    host_.endRemoteControl();
    services_.localAudio->retire();
    host_.stopListening();

    queueFailureCleanup(failure.reason, parks(failure.reason) && !explicitlyDisconnected(ended));
    host_.holdOwnerAppAfter(captureTask_);

    host_.tellOwner(failure.wording == SessionFailure::Wording::plain ? failure.message
                                                                      : failure.message + SessionFailure::accessSuffix);
    if (failure.retry == SessionFailure::Retry::yes) restartListener(captureTask_);
}

void SessionLifecycle::queueFailureCleanup(SessionFailureReason reason, bool park) {
    replaceCaptureTask(ShellTask::start([previous = captureTask_, capture = services_.capture, session = services_.sessionCapture,
                                         park, reason]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        session->retainSessionFailure(reason);
        // Whatever is held, an overdue CapCut exit is forgotten before the look.
        session->expireOverdueCapCutExit();
        const bool reconcilable = session->releasedCapCutCleanupReconcilable();
        if (session->holdsStopFailure() && !reconcilable) co_return;
        if (park) {
            co_await session->park(kParkSeconds);
        } else {
            co_await capture->stopFully();
        }
    }));
}

bool SessionLifecycle::recoverAfterSystemStop() {
    const double now = platform::Clock::current().uptimeSeconds();
    const bool recovers = admitSystemStopRecovery(now, [this] { return host_.permissionsGranted() && !host_.ownerStopped(); });
    if (!recovers) return false;
    services_.diagnostics->noteDiagnosticEvent(kEvidenceStage, 0, 0, kSystemStopRecoveredCode);
    return true;
}

// The park's end waits for the capture task before it; a browser session
// that came back meanwhile, or a park made again, keeps the capture.
void SessionLifecycle::stopAfterPark() {
    replaceCaptureTask(ShellTask::start([this, alive = std::weak_ptr<bool>(alive_), previous = captureTask_,
                                         capture = services_.capture, session = services_.sessionCapture]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        if (alive.expired() || !served_.session.empty() || session->parked()) co_return;
        co_await capture->stopFully();
    }));
}

void SessionLifecycle::dropSessionRequests() {
    cancelFitRestore();
    dropApplicationsPreparation();
}

}  // namespace vantoro::shell
