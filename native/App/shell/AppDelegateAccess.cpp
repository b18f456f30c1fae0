#include <chrono>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/access/ConnectionNotice.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/files/BundleInfo.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/files/UserDefaults.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro::shell {
namespace {

constexpr const char* kHeldCleanupText = "Display cleanup or qualification is held; explicit STOP or local review is required.";
constexpr const char* kPermissionsText = "Choose Review permissions to allow screen recording and keyboard/mouse control.";
constexpr const char* kAwakeText =
    "Could not keep this Mac awake for remote access. Access stays off. If STOP is available, choose it before trying "
    "Start again.";

// The approval's "expires" (milliseconds since 1970); nothing when its
// payload does not decode to an object whose "expires" is a signed 64-bit
// integer (a fraction or a float out of range counts as no expiry).
std::optional<int64_t> approvalExpiry(const HostEnrollmentApproval& approval) {
    const auto bytes = platform::Base64::decodeEitherAlphabet(approval.payload);
    if (!bytes) return std::nullopt;
    try {
        const auto payload =
            platform::JsonFields::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        const auto expires = payload.is_object() ? payload.find("expires") : payload.end();
        if (!payload.is_object() || expires == payload.end() || !expires->is_number()) return std::nullopt;
        return platform::JsonFields::int64(*expires);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Posts `body` to `path` in the pairing's signed envelope; the reply must say
// {"ok": true}, as closing the previous control session requires.
QCoro::Task<void> closePreviousControlSession(QUrl website, HostConfiguration pairing, std::string path,
                                              nlohmann::ordered_json body) {
    const auto reply = co_await postJSON(website, path, deviceEnvelope(pairing, path, body));
    const auto ok = reply.find("ok");
    if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>()) {
        throw MacError::message("The previous control session could not be closed.");
    }
}

}  // namespace

void AppDelegate::toggleAccess() {
    if (state_.enabled) {
        stop();
    } else {
        enable();
    }
}

void AppDelegate::enable() {
    if (state_.enabled) {
        if (state_.phase == "unavailable" && !pairing_.running() && !updates_->installing() && !state_.terminating) {
            session_.clearRecoveryAttempts();
            restartListener(session_.captureTask());
        }
        return;
    }
    if (pairing_.running() || updates_->installing() || state_.terminating) return;
    if (requiredUpdate()) {
        setStatus("Update Vantoro before enabling remote access.");
        refreshUI();
        return;
    }
    if (!state_.config) {
        setStatus("Pair a browser first using the code below.");
        return;
    }
    if (accountMismatch()) {
        setStatus("This approved browser uses a different Google account. Remove approval, then pair again from " +
                  state_.account->Email + ".");
        refreshUI();
        return;
    }
    platform::UserDefaults defaults = platform::UserDefaults::standard();
    if (!AccessIntentPreference::set(true, *state_.config, defaults)) {
        setStatus("Could not remember Start. Access remains off.");
        refreshUI();
        return;
    }
    beginLocallyApprovedAccessIntent(ConfirmRecentPairing::yes);
}

void AppDelegate::stop() {
    state_.setupAccess.inProgress = false;
    state_.setupAccess.explicitlyStopped = true;
    state_.setupAccess.accessApproved = false;
    pairing_.keepAccessOff();
    platform::UserDefaults defaults = platform::UserDefaults::standard();
    const bool cleared = !state_.config || AccessIntentPreference::set(false, *state_.config, defaults);
    stopAccessForLocalTransition();
    if (!cleared) setStatus("Access is stopped, but its saved Start choice could not be cleared.");
}

void AppDelegate::beginLocallyApprovedAccessIntent(ConfirmRecentPairing confirm) {
    if (state_.enabled || pairing_.running() || state_.terminating || !state_.config) return;
    if (!bothPermissionsGranted()) {
        setStatus(kPermissionsText);
        refreshUI();
        return;
    }
    try {
        accessIdleSleep_.begin();
    } catch (const std::exception&) {
        captureDiagnostics().recordIdleSleepFailure(std::current_exception());
        setStatus(kAwakeText);
        refreshUI();
        return;
    }
    state_.setupAccess.inProgress = false;
    state_.setupAccess.explicitlyStopped = false;
    state_.setupAccess.accessApproved = false;
    state_.enabled = true;
    state_.phase = "checking";
    session_.beginAccess();
    setStatus("Checking the connection to Brasko…");
    refreshUI();
    session_.replaceAccessIntent(
        ShellTask::start([this, lifecycle = session_.lifecycle(), capture = session_.captureTask(), pairing = *state_.config,
                          confirm] { return runAccessIntent(lifecycle, capture, pairing, confirm); }));
}

// Every step after a wait asks whether this is still the current Start; a
// Stop or a newer Start in between ends it without a word. Nothing waits for
// this task, so the delegate may be gone when a wait ends: `alive` comes first.
QCoro::Task<void> AppDelegate::runAccessIntent(int64_t lifecycle, std::optional<ShellTask> capture, HostConfiguration pairing,
                                               ConfirmRecentPairing confirm) {
    const QPointer<AppDelegate> alive(this);
    const auto current = [this, alive, lifecycle] { return alive && state_.enabled && session_.lifecycle() == lifecycle; };
    const auto currentWithoutSession = [this, current] {
        if (!current() || !session_.activeSession().empty()) throw platform::CancellationError();
    };
    if (auto notice = session_.disabledNotice()) co_await notice->finished();
    if (capture) co_await capture->finished();
    if (!alive) co_return;
    try {
        co_await sessionCapture().reconcileRetiredNativeDisplay();
        if (!alive) co_return;
        sessionCapture().requireFreshConnectionReady(readinessDisplayRequest());
    } catch (const std::exception&) {
        // failSession itself ignores this once access is off.
        if (alive) failSession({kHeldCleanupText, SessionFailureReason::other});
        co_return;
    }
    try {
        const QUrl website = endpointURL(pairing.Endpoint);
        const MacUpdatePolicy policy = co_await MacUpdatePolicy::fetch(website);
        if (!current()) co_return;
        applyUpdatePolicy(policy);
        if (requiredUpdate()) co_return;
        if (confirm == ConfirmRecentPairing::yes && pairing.EnrollmentApproval) {
            const auto expires = approvalExpiry(*pairing.EnrollmentApproval);
            if (expires && platform::Clock::current().wallMilliseconds() < *expires) {
                if (!current()) co_return;
                const nlohmann::ordered_json body{{"enrollmentApproval", pairing.EnrollmentApproval->dictionary()}};
                co_await postJSON(website, "/api/device/paired", deviceEnvelope(pairing, "/api/device/paired", body));
            }
        }
        currentWithoutSession();
        co_await closePreviousControlSession(website, pairing, "/api/device/disabled", nlohmann::ordered_json::object());
        currentWithoutSession();
        transport_.start(pairing);
    } catch (const std::exception&) {
        if (!current()) co_return;
        const std::exception_ptr failure = std::current_exception();
        failSession(
            {ConnectionNotice::refusesPairing(failure) ? ConnectionNotice::refusedText : ConnectionNotice::reconnectingText,
             SessionFailureReason::other, std::nullopt, std::nullopt, SessionFailure::Retry::yes,
             SessionFailure::Wording::plain});
    }
}

std::optional<bool> AppDelegate::readinessDisplayRequest() const {
    if (state_.displayRecovery.originalOnly) return false;
    return std::nullopt;
}

std::string AppDelegate::installedVersion() const {
    const auto bundle = platform::BundleInfo::main();
    return bundle && !bundle->shortVersion.empty() ? bundle->shortVersion : "0.0.0";
}

bool AppDelegate::requiredUpdate() const { return updates_->required(); }

}  // namespace vantoro::shell
