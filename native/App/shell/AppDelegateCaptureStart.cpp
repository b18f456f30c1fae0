#include <cmath>

#include "native/App/canvas/CaptureCanvasIntent.h"
#include "native/App/input/NativeVideoContentMapping.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/canvas/CanvasPlanShape.h"
#include "native/App/shell/canvas/StartedCanvasKey.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/bridge/VTCurrentSpace.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/types/ExceptionDescription.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;

constexpr const char* kStopSentence = "STOP access ends screen, audio and input.";
constexpr const char* kProportionsRetained =
    "Connected. Mac proportions are retained to show the complete desktop; the viewer may have borders. ";
// Seconds the owner's app is kept in front once the new stream runs.
constexpr double kHoldAfterStart = 0.3;
// Seconds it is kept in front after a private-display stream was stopped.
constexpr double kHoldAfterVirtualStop = 1.5;
// Delay of the focus hint after a start.
constexpr double kFocusHintDelay = 0.6;

bool requestsVirtual(const json& request) { return Members::boolean(request, "virtual") == true; }

std::string describeCaptureFailure(const std::exception_ptr& failure) {
    return platform::exceptionDescription(failure, "The capture failed.");
}

}  // namespace

// The synchronous part: the session's per-start state is reset, the media
// fence closed and the viewer told that the display is being prepared; the
// start task waits for the one before it.
void AppDelegate::startCapture(json display, PhysicalDisplayRecoveryPolicy::Session session, FitRestoring fitRestoring,
                               std::optional<CaptureCanvasIntent> intent) {
    cancelFitRestore();
    CaptureStartTicket ticket;
    ticket.session = session;
    ticket.fitRestoring = fitRestoring;
    ticket.intent = intent;
    ticket.startedLocked = screenLock_.snapshot().locked;
    ticket.frontApp = platform::FrontmostApplication::current();
    recordOwnerSpace();
    ticket.prepared = state_.displayRecovery.preparationDisplay(display, session);
    ticket.given = std::move(display);
    canvas_.beginCapture(ticket.prepared);
    session_.dropApplicationsPreparation();
    transport_.closeMediaFence();
    input_.captureMapping.reset();
    beginDisplayPreparation();
    clipboard_.stop();
    ticket.operation = session_.beginOperation();
    state_.phase = "connecting";
    setStatus("Browser connected. Preparing your desktop…");
    refreshUI();
    session_.replaceCaptureTask(
        ShellTask::start([this, previous = session_.captureTask(), ticket = std::move(ticket)]() -> QCoro::Task<void> {
            CaptureStartTiming timing;
            if (previous) co_await previous->finished();
            timing.note(sessionCapture(), CaptureStartTiming::Point::previousStartEnded);
            auto run = runCaptureStart(ticket, timing);
            co_await std::move(run);
        }));
}

// The Space current where the session's input goes, else on the main display.
void AppDelegate::recordOwnerSpace() {
    uint64_t ownerSpace = VTCurrentSpace(input_.displayID);
    if (ownerSpace == 0) ownerSpace = VTCurrentSpace(platform::DisplayServices::mainDisplayID());
    state_.ownerSpace = ownerSpace;
}

bool AppDelegate::operationValid(int64_t operation) const { return state_.enabled && session_.operation() == operation; }

bool AppDelegate::connected() const { return state_.enabled && state_.phase == "connected"; }

void AppDelegate::restartCaptureForCanvas(const json& request, std::optional<CaptureCanvasIntent> intent) {
    input_.release(true);
    startCapture(request, PhysicalDisplayRecoveryPolicy::Session::continuing, FitRestoring::no, std::move(intent));
}

QCoro::Task<void> AppDelegate::runCaptureStart(CaptureStartTicket ticket, CaptureStartTiming timing) {
    const int64_t op = ticket.operation;
    if (!operationValid(op)) co_return;
    const bool fresh = ticket.session == PhysicalDisplayRecoveryPolicy::Session::fresh;
    SessionStart start;
    start.timingMark = timing.mark();
    start.prepared = ticket.prepared;
    start.occasion.freshSession = fresh;
    start.occasion.restoringFit = ticket.fitRestoring == FitRestoring::yes;
    start.occasion.hasCanvasIntent = ticket.intent.has_value();
    start.intent = ticket.intent;
    start.readinessRequestsVirtual = fresh ? std::optional<bool>(requestsVirtual(ticket.given)) : readinessDisplayRequest();
    // A fresh session starts as if no earlier failure held it to the
    // physical display; the flag itself changes only once the start is admitted.
    PhysicalDisplayRecoveryPolicy recovery = state_.displayRecovery;
    if (fresh) recovery.originalOnly = false;
    start.originalOnly = recovery.originalOnly;
    start.resolved = recovery.resolve(ticket.given);
    start.afterAdmission = [this, fresh, resolved = start.resolved] {
        if (fresh) state_.displayRecovery.originalOnly = false;
        canvas_.adoptDisplayRequest(resolved);
    };
    start.frontApp = ticket.frontApp;
    const std::string session = session_.activeSession();
    start.stillValid = [this, op, lifecycle = session_.lifecycle(), session, offer = session_.activeOfferUntil()] {
        return operationValid(op) && session_.lifecycle() == lifecycle && !session.empty() &&
               session_.activeSession() == session && session_.activeOfferUntil() == offer;
    };
    QPointer<AppDelegate> self(this);
    start.onFailure = [self, op, session](const std::string& text) {
        if (!self) return;
        const auto reason = self->sessionCapture().displayFacts().requiresExplicitResume
                                ? SessionFailureReason::captureSystemStopped
                                : SessionFailureReason::captureFailure;
        self->failSession({text, reason, op, session, SessionFailure::Retry::yes});
    };
    start.afterVirtualStop = [this, front = ticket.frontApp, op]() -> QCoro::Task<void> {
        auto hold = holdForeground(front, kHoldAfterVirtualStop, [this, op] { return session_.operation() == op; });
        co_await std::move(hold);
    };
    std::exception_ptr failure;
    SessionStarted started;
    try {
        auto starting = sessionCapture().startForSession(start);
        started = co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        captureStartFailed(op, failure);
        co_return;
    }
    auto success = captureStarted(ticket, start.resolved, started);
    co_await std::move(success);
}

void AppDelegate::captureStartFailed(int64_t operation, const std::exception_ptr& failure) {
    if (!operationValid(operation)) return;
    transport_.closeMediaFence();
    canvas_.noteStartFailed();
    failSession({"Desktop could not start: " + describeCaptureFailure(failure), SessionFailureReason::captureStart, operation,
                 std::nullopt, SessionFailure::Retry::yes});
}

QCoro::Task<void> AppDelegate::captureStarted(CaptureStartTicket ticket, json resolved, SessionStarted started) {
    const int64_t op = ticket.operation;
    if (!operationValid(op)) co_return;
    canvas_.noteStarted(resolved, started);
    state_.displayRecovery.originalOnly = false;
    const SessionDisplayFacts facts = sessionCapture().displayFacts();
    input_.captureMapping = input::NativeVideoContentMapping::make(
        facts.captureGeometry.value("sourceWidth", 0.0), facts.captureGeometry.value("sourceHeight", 0.0),
        static_cast<double>(facts.pixelWidth), static_cast<double>(facts.pixelHeight));
    session_.clearRecoveryAttempts();
    state_.phase = "connected";
    sendScreenState();
    setStatus(startedStatus(started, facts));
    refreshUI();
    canvas_.noteCanvasApplied(StartedCanvasKey::of(resolved, started.started, facts, started.minimumLogicalSize), uptime());
    const bool deferredOrientation = canvas_.viewportRequests().deferredOrientation.has_value();
    auto hold = holdForeground(ticket.frontApp, kHoldAfterStart, [this, op] { return session_.operation() == op; });
    co_await std::move(hold);
    auto reapply = sessionCapture().reapplyGestureWindows();
    co_await std::move(reapply);
    const bool restoringFit = ticket.fitRestoring == FitRestoring::yes;
    // A start the canvas monitor asked for answers no viewer request of its own.
    const std::string own = ticket.intent ? "" : Members::string(resolved, "requestId").value_or("");
    auto& viewport = canvas_.viewportRequests();
    const std::string answered = viewport.pendingRequest.value_or(own);
    viewport.pendingRequest.reset();
    const bool layoutChanged = restoringFit || ticket.intent;
    sendDisplayStatus(answered, layoutChanged ? LayoutChange::changed : LayoutChange::unchanged, Preparation::finish);
    startClipboard();
    canvas_.startMonitor();
    sendFocusHint(kFocusHintDelay);
    if (started.physical()) {
        const auto trigger =
            canvas_.fitRestore().fallback(resolved, session_.activeSession(),
                                          {ticket.startedLocked, screenLock_.snapshot().locked, started.cancelledByLocalInput,
                                           ticket.session == PhysicalDisplayRecoveryPolicy::Session::fresh, restoringFit});
        if (trigger) scheduleFitRestore(*trigger, started.cancelledByLocalInput);
    }
    if (deferredOrientation) startDeferredOrientation(op);
}

// Every callback holds the delegate weakly: the capture may outlive it.
void AppDelegate::connectCaptureCallbacks() {
    QPointer<AppDelegate> self(this);
    SessionCaptureCallbacks callbacks;
    callbacks.displayChanged = [self](uint32_t display) {
        if (self) self->input_.displayID = display;
    };
    callbacks.layoutWillChange = [self] {
        if (self) self->input_.release(true);
    };
    callbacks.layoutChanged = [self] {
        if (!self || !self->state_.enabled || self->state_.phase != "connected" || self->session_.sourceTransitionPending())
            return;
        self->sendDisplayStatus("", LayoutChange::changed, Preparation::keepPending);
    };
    callbacks.returnToOwnerSpace = [self] { return self && self->returnToOwnerSpace(); };
    callbacks.parkEnded = [self] {
        if (self) self->session_.stopAfterPark();
    };
    sessionCapture().setCallbacks(std::move(callbacks));
}

std::string AppDelegate::startedStatus(const SessionStarted& started, const SessionDisplayFacts& facts) const {
    bool proportions = started.physical();
    if (!proportions && facts.sourceCanvasPlan) proportions = planLimitsFit(*facts.sourceCanvasPlan);
    if (proportions) return std::string(kProportionsRetained) + kStopSentence;
    return "Remote control active from " + browserLabel() + ". " + kStopSentence;
}

// An orientation flip the viewer asked for while connecting is applied once
// this start has completely ended, by a start of its own.
void AppDelegate::startDeferredOrientation(int64_t operation) {
    CaptureViewportRequests::ResumeTicket ticket{operation, session_.lifecycle(), session_.activeSession(),
                                                 session_.activeOfferUntil()};
    QPointer<AppDelegate> self(this);
    ShellTask::start([self, previous = session_.captureTask(), ticket]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        if (!self) co_return;
        const auto& state = self->state_;
        const auto& session = self->session_;
        const CaptureViewportRequests::ResumeTicket current{session.operation(), session.lifecycle(), session.activeSession(),
                                                            session.activeOfferUntil()};
        const auto access = state.enabled ? CaptureViewportRequests::ResumeTicket::Access::on
                                          : CaptureViewportRequests::ResumeTicket::Access::off;
        if (!ticket.matches(access, state.phase, current) || self->sessionCapture().holdsStopFailure()) co_return;
        auto request = self->canvas_.viewportRequests().takeDeferredOrientation(uptime());
        if (request) self->startCapture(*request, PhysicalDisplayRecoveryPolicy::Session::continuing);
    });
}

}  // namespace vantoro::shell
