// What the session control, its capture start included, asks of the delegate.

#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/input/NativeVideoContentMapping.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/canvas/StartedCanvasKey.h"
#include "native/bridge/VTCurrentSpace.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro::shell {
namespace {

// Seconds the owner's app is kept in front once a failed session's cleanup ended.
constexpr double kOwnerHoldAfterCleanup = 2.0;

}  // namespace

bool AppDelegate::connectionHeldByUpdate(const MacUpdatePolicy& policy) {
    if (!updateRequiredBy(policy)) return false;
    showUnavailable(SessionFailure::updateBeforeConnectingText);
    return true;
}

bool AppDelegate::updateRequiredBy(const MacUpdatePolicy& policy) {
    applyUpdatePolicy(policy);
    return requiredUpdate();
}

void AppDelegate::showUnavailable(const std::string& text) {
    state_.connectionPhaseOutageEligible = true;
    state_.phase = "unavailable";
    tellOwner(text);
}

void AppDelegate::showListening(const std::string& text) {
    state_.phase = "checking";
    tellOwner(text);
}

bool AppDelegate::accessBlocked() const { return pairing_.running() || state_.terminating; }

bool AppDelegate::ownerStopped() const { return state_.setupAccess.explicitlyStopped; }

void AppDelegate::switchAccess(Access access) {
    if (access == Access::on) {
        state_.setupAccess.inProgress = false;
        state_.setupAccess.explicitlyStopped = false;
        state_.setupAccess.accessApproved = false;
        state_.enabled = true;
        state_.phase = "checking";
        return;
    }
    canvas_.endSession(SessionCanvas::SessionEnd::accessOff);
    state_.enabled = false;
    state_.phase = "off";
}

void AppDelegate::noteSessionFailed(SessionFailureReason reason) {
    // The "unavailable" after a stop the browser asked for is no outage; the
    // next phase seen other than "unavailable" makes an outage count again.
    state_.connectionPhaseOutageEligible = reason != SessionFailureReason::browserStop;
    state_.displayRecovery.noteSessionFailure(reason);
    canvas_.endSession(SessionCanvas::SessionEnd::failed);
    state_.phase = "unavailable";
}

void AppDelegate::endRemoteControl() {
    input_.captureMapping.reset();
    clipboard_.stop();
    input_.release(true);
    input::ChromiumAccessibility::shared().restore();
}

// The cleanup may bring this application or a compatibility app to the
// front: the owner's app is kept there for 2 seconds after it, unless a new
// browser session begins. Nothing waits for the hold.
void AppDelegate::holdOwnerAppAfter(std::optional<ShellTask> cleanup) {
    const auto front = platform::FrontmostApplication::current();
    recordOwnerSpace();
    ShellTask::start([alive = QPointer<AppDelegate>(this), cleanup = std::move(cleanup), front]() -> QCoro::Task<void> {
        if (cleanup) co_await cleanup->finished();
        if (!alive) co_return;
        auto hold = alive->holdForeground(front, kOwnerHoldAfterCleanup,
                                          [alive] { return alive && alive->session_.activeSession().empty(); });
        co_await std::move(hold);
    });
}

void AppDelegate::tellOwner(const std::string& text) {
    setStatus(text);
    refreshUI();
}

bool AppDelegate::screenLocked() const { return screenLock_.snapshot().locked; }

void AppDelegate::recordOwnerSpace() {
    uint64_t ownerSpace = VTCurrentSpace(input_.displayID);
    if (ownerSpace == 0) ownerSpace = VTCurrentSpace(platform::DisplayServices::mainDisplayID());
    state_.ownerSpace = ownerSpace;
}

void AppDelegate::prepareViewer(const nlohmann::json& prepared) {
    canvas_.beginCapture(prepared);
    transport_.closeMediaFence();
    input_.captureMapping.reset();
    beginDisplayPreparation();
    clipboard_.stop();
}

void AppDelegate::showConnecting(const std::string& text) {
    state_.phase = "connecting";
    tellOwner(text);
}

void AppDelegate::setMediaFence(MediaFence fence) {
    if (fence == MediaFence::open) {
        transport_.openMediaFence();
    } else {
        transport_.closeMediaFence();
    }
}

void AppDelegate::noteStartFailed() {
    transport_.closeMediaFence();
    canvas_.noteStartFailed();
}

void AppDelegate::noteStreamStarted(const nlohmann::json& resolved, const SessionStarted& started,
                                    const SessionDisplayFacts& facts) {
    canvas_.noteStarted(resolved, started);
    input_.captureMapping = input::NativeVideoContentMapping::make(
        facts.captureGeometry.value("sourceWidth", 0.0), facts.captureGeometry.value("sourceHeight", 0.0),
        static_cast<double>(facts.pixelWidth), static_cast<double>(facts.pixelHeight));
}

void AppDelegate::showConnected(const std::string& text) {
    state_.phase = "connected";
    sendScreenState();
    tellOwner(text);
}

void AppDelegate::noteCanvasApplied(const nlohmann::json& resolved, const SessionStarted& started,
                                    const SessionDisplayFacts& facts) {
    canvas_.noteCanvasApplied(StartedCanvasKey::of(resolved, started.started, facts, started.minimumLogicalSize), uptime());
}

void AppDelegate::resumeViewer(double focusHintAfter) {
    events_->startClipboard();
    canvas_.startMonitor();
    sendFocusHint(focusHintAfter);
}

// What the canvas monitor (`SessionCanvas`) asks back.
bool AppDelegate::connected() const { return state_.enabled && state_.phase == "connected"; }

void AppDelegate::restartCaptureForCanvas(const nlohmann::json& request, std::optional<CaptureCanvasIntent> intent) {
    input_.release(true);
    session_.startCapture(request, PhysicalDisplayRecoveryPolicy::Session::continuing, SessionLifecycle::FitRestoring::no,
                          std::move(intent));
}

}  // namespace vantoro::shell
