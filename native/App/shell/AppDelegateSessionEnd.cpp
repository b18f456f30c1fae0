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

constexpr double kSystemStopWindowSeconds = 600;
constexpr size_t kSystemStopRecoveries = 2;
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
    if (failure.expectedOperation && *failure.expectedOperation != state_.operation) return;
    if (failure.expectedSession && *failure.expectedSession != state_.activeSession) return;
    if (failure.reason == SessionFailureReason::captureSystemStopped && !recoverAfterSystemStop()) {
        captureDiagnostics().noteDiagnosticEvent(kEvidenceStage, 0, 0, kSystemStopAccessOffCode);
        stopAccessForLocalTransition();
        setStatus(kSystemStopText);
        refreshUI();
        return;
    }
    if (failure.reason != SessionFailureReason::browserStop) state_.connectionPhaseOutageEligible = true;
    state_.displayRecovery.noteSessionFailure(failure.reason);
    if (recoveryTask_) recoveryTask_->cancel();
    dropSessionRequests();

    const std::string ended = state_.activeSession;
    if (!ended.empty()) state_.recoverySessionToRevoke = ended;
    ++state_.operation;
    state_.activeSession.clear();
    state_.activeOfferUntil = 0;
    state_.phase = "unavailable";
    input_.captureMapping.reset();
    state_.sourceTransitionPending = false;
    state_.displayPreparationID.clear();

    clipboard_.stop();
    input_.release(true);
    services_.localAudio->retire();
    input::ChromiumAccessibility::shared().restore();
    transport_.stop();

    const bool park = parks(failure.reason) && ended != state_.explicitDisconnectSession;
    auto previous = captureTask_;
    auto capture = services_.capture;
    auto session = services_.sessionCapture;
    const SessionFailureReason reason = failure.reason;
    captureTask_ = ShellTask::start([previous, capture, session, park, reason]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        session->retainSessionFailure(reason);
        // Read whatever is held: the read itself expires an overdue CapCut exit.
        const bool reconcilable = session->canReconcileReleasedCapCutCleanup();
        if (session->holdsStopFailure() && !reconcilable) co_return;
        if (park) {
            co_await session->park(kParkSeconds);
        } else {
            co_await capture->stopFully();
        }
    });
    holdOwnerAppAfterCleanup();

    setStatus(failure.wording == SessionFailure::Wording::plain ? failure.message
                                                                : failure.message + SessionFailure::accessSuffix);
    refreshUI();
    if (failure.retry == SessionFailure::Retry::yes) restartListener(captureTask_);
}

// The cleanup may bring this application or a compatibility app to the
// front: the owner's app is kept there for 2 seconds after it, unless a new
// browser session begins. Nothing waits for the hold.
void AppDelegate::holdOwnerAppAfterCleanup() {
    const auto front = platform::FrontmostApplication::current();
    recordOwnerSpace();
    ShellTask::start([alive = QPointer<AppDelegate>(this), cleanup = captureTask_, front]() -> QCoro::Task<void> {
        if (cleanup) co_await cleanup->finished();
        if (!alive) co_return;
        auto hold = alive->holdForeground(front, kOwnerHoldAfterCleanup,
                                          [alive] { return alive && alive->state_.activeSession.empty(); });
        co_await std::move(hold);
    });
}

// At most two automatic recoveries within 600 seconds; a lost permission or
// the owner's Stop allows none.
bool AppDelegate::recoverAfterSystemStop() {
    const double now = platform::Clock::current().uptimeSeconds();
    auto& restarts = state_.systemStopRestarts;
    restarts.erase(
        std::remove_if(restarts.begin(), restarts.end(), [now](double at) { return now - at >= kSystemStopWindowSeconds; }),
        restarts.end());
    if (!platform::ScreenCaptureAccess::preflight() || !platform::Accessibility::isProcessTrusted() ||
        state_.setupAccess.explicitlyStopped || restarts.size() >= kSystemStopRecoveries) {
        return false;
    }
    restarts.push_back(now);
    captureDiagnostics().noteDiagnosticEvent(kEvidenceStage, 0, 0, kSystemStopRecoveredCode);
    return true;
}

// The park's end waits for the capture task before it; a browser session
// that came back meanwhile, or a park made again, keeps the capture.
void AppDelegate::stopAfterPark() {
    auto previous = captureTask_;
    auto capture = services_.capture;
    auto session = services_.sessionCapture;
    captureTask_ =
        ShellTask::start([this, alive = QPointer<AppDelegate>(this), previous, capture, session]() -> QCoro::Task<void> {
            if (previous) co_await previous->finished();
            if (!alive || !state_.activeSession.empty() || session->parked()) co_return;
            co_await capture->stopFully();
        });
}

// The per-session requests and waits that no later session may inherit.
void AppDelegate::dropSessionRequests() {
    cancelFitRestore();
    cancelCanvasMonitor();
    state_.applicationsPreparationUntil = 0;
    state_.applicationsPreparedRequestId.clear();
    state_.viewportRequests = CaptureViewportRequests{};
    state_.physicalFitRestore = PhysicalFitRestore{};
}

void AppDelegate::stopAccessForLocalTransition() {
    captureDiagnostics().discardDetailedDiagnostics();
    captureDiagnostics().noteDiagnosticEvent(kLocalStopStage, 0, 0, 0);
    state_.canvasGate = CaptureCanvasTransitionGate{};
    if (recoveryTask_) recoveryTask_->cancel();
    recoveryTask_.reset();
    state_.recoveryGate.reset();
    dropSessionRequests();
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
    state_.activeSession.clear();
    state_.activeOfferUntil = 0;
    state_.sourceTransitionPending = false;
    state_.displayPreparationID.clear();
    input_.captureMapping.reset();
    ++state_.operation;
    ++state_.lifecycle;

    clipboard_.stop();
    transport_.stop();
    input_.release(true);
    services_.localAudio->retire();

    auto previous = captureTask_;
    auto capture = services_.capture;
    captureTask_ = ShellTask::start([previous, capture]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        co_await capture->stopFully();
    });
    if (wasEnabled && state_.config) {
        // Best effort: the website learns of the Stop when it can; nothing is reported.
        disabledNotice_ = ShellTask::start([previous = disabledNotice_, pairing = *state_.config]() -> QCoro::Task<void> {
            if (previous) co_await previous->finished();
            try {
                co_await postJSON(endpointURL(pairing.Endpoint), "/api/device/disabled",
                                  deviceEnvelope(pairing, "/api/device/disabled", nlohmann::ordered_json::object()));
            } catch (const std::exception&) {
            }
        });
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
