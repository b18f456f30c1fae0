// Turning access on, with the Start's checks before the helper listens, and turning it off.

#include <chrono>

#include "native/App/access/ConnectionNotice.h"
#include "native/App/access/ControlSessionClosed.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/session/SessionHost.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

constexpr const char* kHeldCleanupText = "Display cleanup or qualification is held; explicit STOP or local review is required.";
constexpr const char* kPermissionsText = "Choose Review permissions to allow screen recording and keyboard/mouse control.";
constexpr const char* kAwakeText =
    "Could not keep this Mac awake for remote access. Access stays off. If STOP is available, choose it before trying "
    "Start again.";
constexpr const char* kCheckingText = "Checking the connection to Brasko…";
constexpr int64_t kLocalStopStage = 10;

// Posts `body` to `path` in the pairing's signed envelope; the reply must say
// {"ok": true}, as closing the previous control session requires.
QCoro::Task<void> closePreviousControlSession(QUrl website, HostConfiguration pairing, std::string path,
                                              nlohmann::ordered_json body) {
    const auto reply = co_await postJSON(website, path, deviceEnvelope(pairing, path, body));
    requireControlSessionClosed(reply);
}

}  // namespace

void SessionLifecycle::turnAccessOn(ConfirmRecentPairing confirm) {
    if (host_.accessOn() || host_.accessBlocked() || !host_.savedPairing()) return;
    if (!host_.permissionsGranted()) {
        host_.tellOwner(kPermissionsText);
        return;
    }
    try {
        idleSleep_.begin();
    } catch (const std::exception&) {
        services_.diagnostics->recordIdleSleepFailure(std::current_exception());
        host_.tellOwner(kAwakeText);
        return;
    }
    host_.switchAccess(SessionHost::Access::on);
    beginAccess();
    host_.tellOwner(kCheckingText);
    replaceAccessIntent(ShellTask::start([this, alive = std::weak_ptr<bool>(alive_), lifecycle = lifecycle_,
                                          capture = captureTask_, pairing = *host_.savedPairing(),
                                          confirm] { return runAccessIntent(alive, lifecycle, capture, pairing, confirm); }));
}

// Nothing waits for this task, so the session control may be gone when a
// wait ends: `alive` comes first.
QCoro::Task<void> SessionLifecycle::runAccessIntent(std::weak_ptr<bool> alive, int64_t lifecycle,
                                                    std::optional<ShellTask> capture, HostConfiguration pairing,
                                                    ConfirmRecentPairing confirm) {
    const auto current = [this, &alive, lifecycle] { return !alive.expired() && host_.accessOn() && lifecycle_ == lifecycle; };
    const auto currentWithoutSession = [this, current] {
        if (!current() || !served_.session.empty()) throw platform::CancellationError();
    };
    if (auto notice = disabledNotice_) co_await notice->finished();
    if (capture) co_await capture->finished();
    if (alive.expired()) co_return;
    SessionCapture& session = *services_.sessionCapture;
    try {
        co_await session.reconcileRetiredNativeDisplay();
        if (alive.expired()) co_return;
        session.requireFreshConnectionReady(readinessDisplayRequest());
    } catch (const std::exception&) {
        // failSession itself ignores this once access is off.
        if (!alive.expired()) failSession({kHeldCleanupText, SessionFailureReason::other});
        co_return;
    }
    try {
        const QUrl website = endpointURL(pairing.Endpoint);
        const MacUpdatePolicy policy = co_await MacUpdatePolicy::fetch(website);
        if (!current()) co_return;
        if (host_.updateRequiredBy(policy)) co_return;
        if (confirm == ConfirmRecentPairing::yes && pairing.EnrollmentApproval) {
            const auto expires = pairing.EnrollmentApproval->expiry();
            if (expires && platform::Clock::current().wallMilliseconds() < *expires) {
                if (!current()) co_return;
                const nlohmann::ordered_json body{{"enrollmentApproval", pairing.EnrollmentApproval->dictionary()}};
                co_await postJSON(website, "/api/device/paired", deviceEnvelope(pairing, "/api/device/paired", body));
            }
        }
        currentWithoutSession();
        co_await closePreviousControlSession(website, pairing, "/api/device/disabled", nlohmann::ordered_json::object());
        currentWithoutSession();
        host_.startListening(pairing);
    } catch (const std::exception&) {
        if (!current()) co_return;
        const std::exception_ptr failure = std::current_exception();
        failSession(
            {ConnectionNotice::refusesPairing(failure) ? ConnectionNotice::refusedText : ConnectionNotice::reconnectingText,
             SessionFailureReason::other, std::nullopt, std::nullopt, SessionFailure::Retry::yes,
             SessionFailure::Wording::plain});
    }
}

void SessionLifecycle::turnAccessOff() {
    services_.diagnostics->discardDetailedDiagnostics();
    services_.diagnostics->noteDiagnosticEvent(kLocalStopStage, 0, 0, 0);
    endRecovery();
    dropSessionRequests();
    const bool wasOn = host_.accessOn();
    bool holdKept = false;
    try {
        idleSleep_.end();
    } catch (const std::exception&) {
        holdKept = true;
    }
    host_.switchAccess(SessionHost::Access::off);
    endAccess();
    host_.endRemoteControl();
    host_.stopListening();
    services_.localAudio->retire();

    replaceCaptureTask(ShellTask::start([previous = captureTask_, capture = services_.capture]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        co_await capture->stopFully();
    }));
    if (wasOn && host_.savedPairing()) noticeDisabled(*host_.savedPairing());
    if (holdKept) {
        host_.tellOwner(
            "Access is off, but the idle-sleep hold could not be released. Choose STOP again or quit Vantoro to retry.");
    } else if (!host_.savedPairing()) {
        host_.tellOwner("Pair a browser to get started.");
    } else {
        host_.tellOwner("Remote access is off. Pairing is kept. Choose Start when you want to connect.");
    }
}

// Best effort: the website learns of the Stop when it can; nothing is reported.
void SessionLifecycle::noticeDisabled(const HostConfiguration& pairing) {
    replaceDisabledNotice(ShellTask::start([previous = disabledNotice_, pairing]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        try {
            co_await postJSON(endpointURL(pairing.Endpoint), "/api/device/disabled",
                              deviceEnvelope(pairing, "/api/device/disabled", nlohmann::ordered_json::object()));
        } catch (const std::exception&) {
        }
    }));
}

}  // namespace vantoro::shell
