#include <algorithm>
#include <chrono>

#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/Accessibility.h"
#include "platform/screencapture/ScreenCaptureAccess.h"

namespace vantoro::shell {
namespace {

constexpr std::chrono::seconds kParkSeconds{180};
// Seconds the owner's app is kept in front once a failed session's cleanup ended.
constexpr double kOwnerHoldAfterCleanup = 2.0;
constexpr const char* kSystemStopText =
    "macOS ended screen sharing. Access is off. Pairing is kept. Choose Start to start a new connection.";
// The system stop's evidence rows: recovered, or access turned off.
constexpr int64_t kSystemStopRecoveredCode = 7080;
constexpr int64_t kSystemStopAccessOffCode = 7081;
constexpr int64_t kLocalStopStage = 10;

bool parks(SessionFailureReason reason) {
    return reason == SessionFailureReason::browserStop || reason == SessionFailureReason::transportStatus ||
           reason == SessionFailureReason::transportExit;
}

}  // namespace

void AppDelegate::failSession(const SessionFailure& failure) {
    if (!state_.enabled) return;
    if (failure.expectedOperation && *failure.expectedOperation != session_.operation()) return;
    if (failure.expectedSession && *failure.expectedSession != session_.activeSession()) return;
    if (failure.reason == SessionFailureReason::captureSystemStopped && !recoverAfterSystemStop()) {
        captureDiagnostics().noteDiagnosticEvent(kEvidenceStage, 0, 0, kSystemStopAccessOffCode);
        stopAccessForLocalTransition();
        setStatus(kSystemStopText);
        refreshUI();
        return;
    }
    if (failure.reason != SessionFailureReason::browserStop) state_.connectionPhaseOutageEligible = true;
    state_.displayRecovery.noteSessionFailure(failure.reason);
    session_.cancelRecovery();
    dropSessionRequests(SessionCanvas::SessionEnd::failed);

    const std::string ended = session_.failSession();
    state_.phase = "unavailable";
    input_.captureMapping.reset();

    clipboard_.stop();
    input_.release(true);
    services_.localAudio->retire();
    input::ChromiumAccessibility::shared().restore();
    transport_.stop();

    const bool park = parks(failure.reason) && !session_.explicitlyDisconnected(ended);
    auto previous = session_.captureTask();
    auto capture = services_.capture;
    auto session = services_.sessionCapture;
    const SessionFailureReason reason = failure.reason;
    session_.replaceCaptureTask(ShellTask::start([previous, capture, session, park, reason]() -> QCoro::Task<void> {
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
    holdOwnerAppAfterCleanup();

    setStatus(failure.wording == SessionFailure::Wording::plain ? failure.message
                                                                : failure.message + SessionFailure::accessSuffix);
    refreshUI();
    if (failure.retry == SessionFailure::Retry::yes) restartListener(session_.captureTask());
}

// The cleanup may bring this application or a compatibility app to the
// front: the owner's app is kept there for 2 seconds after it, unless a new
// browser session begins. Nothing waits for the hold.
void AppDelegate::holdOwnerAppAfterCleanup() {
    const auto front = platform::FrontmostApplication::current();
    recordOwnerSpace();
    ShellTask::start([alive = QPointer<AppDelegate>(this), cleanup = session_.captureTask(), front]() -> QCoro::Task<void> {
        if (cleanup) co_await cleanup->finished();
        if (!alive) co_return;
        auto hold = alive->holdForeground(front, kOwnerHoldAfterCleanup,
                                          [alive] { return alive && alive->session_.activeSession().empty(); });
        co_await std::move(hold);
    });
}

// At most two automatic recoveries within 600 seconds; a lost permission or
// the owner's Stop allows none.
bool AppDelegate::recoverAfterSystemStop() {
    const double now = platform::Clock::current().uptimeSeconds();
    const bool recovers = session_.admitSystemStopRecovery(now, [this] {
        return platform::ScreenCaptureAccess::preflight() && platform::Accessibility::isProcessTrusted() &&
               !state_.setupAccess.explicitlyStopped;
    });
    if (!recovers) return false;
    captureDiagnostics().noteDiagnosticEvent(kEvidenceStage, 0, 0, kSystemStopRecoveredCode);
    return true;
}

// The park's end waits for the capture task before it; a browser session
// that came back meanwhile, or a park made again, keeps the capture.
void AppDelegate::stopAfterPark() {
    auto previous = session_.captureTask();
    auto capture = services_.capture;
    auto session = services_.sessionCapture;
    session_.replaceCaptureTask(
        ShellTask::start([this, alive = QPointer<AppDelegate>(this), previous, capture, session]() -> QCoro::Task<void> {
            if (previous) co_await previous->finished();
            if (!alive || !session_.activeSession().empty() || session->parked()) co_return;
            co_await capture->stopFully();
        }));
}

// The per-session requests and waits that no later session may inherit.
void AppDelegate::dropSessionRequests(SessionCanvas::SessionEnd end) {
    cancelFitRestore();
    canvas_.endSession(end);
    session_.dropApplicationsPreparation();
}

void AppDelegate::stopAccessForLocalTransition() {
    captureDiagnostics().discardDetailedDiagnostics();
    captureDiagnostics().noteDiagnosticEvent(kLocalStopStage, 0, 0, 0);
    session_.endRecovery();
    dropSessionRequests(SessionCanvas::SessionEnd::accessOff);
    const bool wasEnabled = state_.enabled;
    bool holdKept = false;
    try {
        accessIdleSleep_.end();
    } catch (const std::exception&) {
        holdKept = true;
    }
    input::ChromiumAccessibility::shared().restore();

    state_.enabled = false;
    state_.phase = "off";
    session_.endAccess();
    input_.captureMapping.reset();

    clipboard_.stop();
    transport_.stop();
    input_.release(true);
    services_.localAudio->retire();

    auto previous = session_.captureTask();
    auto capture = services_.capture;
    session_.replaceCaptureTask(ShellTask::start([previous, capture]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        co_await capture->stopFully();
    }));
    if (wasEnabled && state_.config) {
        // Best effort: the website learns of the Stop when it can; nothing is reported.
        session_.replaceDisabledNotice(
            ShellTask::start([previous = session_.disabledNotice(), pairing = *state_.config]() -> QCoro::Task<void> {
                if (previous) co_await previous->finished();
                try {
                    co_await postJSON(endpointURL(pairing.Endpoint), "/api/device/disabled",
                                      deviceEnvelope(pairing, "/api/device/disabled", nlohmann::ordered_json::object()));
                } catch (const std::exception&) {
                }
            }));
    }
    if (holdKept) {
        setStatus("Access is off, but the idle-sleep hold could not be released. Choose STOP again or quit Vantoro to retry.");
    } else if (!state_.config) {
        setStatus("Pair a browser to get started.");
    } else {
        setStatus("Remote access is off. Pairing is kept. Choose Start when you want to connect.");
    }
    refreshUI();
}

}  // namespace vantoro::shell
