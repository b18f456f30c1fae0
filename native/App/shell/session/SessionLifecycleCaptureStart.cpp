// A session's capture start, with its success and failure paths and the orientation flip held back while it ran.

#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/session/CanvasPlanShape.h"
#include "native/App/shell/session/CaptureStartHost.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/shell/session/SessionHost.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "platform/types/ExceptionDescription.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;

constexpr const char* kPreparingText = "Browser connected. Preparing your desktop…";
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
void SessionLifecycle::startCapture(json display, PhysicalDisplayRecoveryPolicy::Session session, FitRestoring fitRestoring,
                                    std::optional<CaptureCanvasIntent> intent) {
    cancelFitRestore();
    CaptureStartTicket ticket;
    ticket.session = session;
    ticket.fitRestoring = fitRestoring;
    ticket.intent = intent;
    ticket.startedLocked = starts_.screenLocked();
    ticket.frontApp = platform::FrontmostApplication::current();
    starts_.recordOwnerSpace();
    ticket.prepared = starts_.displayRecovery().preparationDisplay(display, session);
    ticket.given = std::move(display);
    dropApplicationsPreparation();
    starts_.prepareViewer(ticket.prepared);
    ticket.operation = beginOperation();
    starts_.showConnecting(kPreparingText);
    replaceCaptureTask(ShellTask::start([this, previous = captureTask_, ticket = std::move(ticket)]() -> QCoro::Task<void> {
        CaptureStartTiming timing;
        if (previous) co_await previous->finished();
        timing.note(*services_.sessionCapture, CaptureStartTiming::Point::previousStartEnded);
        auto run = runCaptureStart(ticket, timing);
        co_await std::move(run);
    }));
}

bool SessionLifecycle::operationValid(int64_t operation) const { return host_.accessOn() && operation_ == operation; }

QCoro::Task<void> SessionLifecycle::runCaptureStart(CaptureStartTicket ticket, CaptureStartTiming timing) {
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
    start.readinessRequestsVirtual = fresh ? std::optional<bool>(requestsVirtual(ticket.given)) : host_.readinessDisplayRequest();
    // A fresh session starts as if no earlier failure held it to the
    // physical display; the flag itself changes only once the start is admitted.
    PhysicalDisplayRecoveryPolicy recovery = starts_.displayRecovery();
    if (fresh) recovery.originalOnly = false;
    start.originalOnly = recovery.originalOnly;
    start.resolved = recovery.resolve(ticket.given);
    start.afterAdmission = [this, fresh, resolved = start.resolved] {
        if (fresh) starts_.displayRecovery().originalOnly = false;
        starts_.adoptDisplayRequest(resolved);
    };
    start.frontApp = ticket.frontApp;
    const std::string session = served_.session;
    start.stillValid = [this, op, lifecycle = lifecycle_, session, offer = served_.offerUntil] {
        return operationValid(op) && lifecycle_ == lifecycle && !session.empty() && served_.session == session &&
               served_.offerUntil == offer;
    };
    // A running capture may fail after this session control is gone.
    start.onFailure = [this, alive = std::weak_ptr<bool>(alive_), op, session](const std::string& text) {
        if (alive.expired()) return;
        const auto reason = services_.sessionCapture->displayFacts().requiresExplicitResume
                                ? SessionFailureReason::captureSystemStopped
                                : SessionFailureReason::captureFailure;
        failSession({text, reason, op, session, SessionFailure::Retry::yes});
    };
    start.afterVirtualStop = [this, front = ticket.frontApp, op]() -> QCoro::Task<void> {
        auto hold = starts_.holdForeground(front, kHoldAfterVirtualStop, [this, op] { return operation_ == op; });
        co_await std::move(hold);
    };
    std::exception_ptr failure;
    SessionStarted started;
    try {
        auto starting = services_.sessionCapture->startForSession(start);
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

void SessionLifecycle::captureStartFailed(int64_t operation, const std::exception_ptr& failure) {
    if (!operationValid(operation)) return;
    starts_.noteStartFailed();
    failSession({"Desktop could not start: " + describeCaptureFailure(failure), SessionFailureReason::captureStart, operation,
                 std::nullopt, SessionFailure::Retry::yes});
}

QCoro::Task<void> SessionLifecycle::captureStarted(CaptureStartTicket ticket, json resolved, SessionStarted started) {
    const int64_t op = ticket.operation;
    if (!operationValid(op)) co_return;
    starts_.displayRecovery().originalOnly = false;
    const SessionDisplayFacts facts = services_.sessionCapture->displayFacts();
    starts_.noteStreamStarted(resolved, started, facts);
    clearRecoveryAttempts();
    starts_.showConnected(startedStatus(started, facts));
    starts_.noteCanvasApplied(resolved, started, facts);
    const bool deferredOrientation = starts_.viewportRequests().deferredOrientation.has_value();
    auto hold = starts_.holdForeground(ticket.frontApp, kHoldAfterStart, [this, op] { return operation_ == op; });
    co_await std::move(hold);
    auto reapply = services_.sessionCapture->reapplyGestureWindows();
    co_await std::move(reapply);
    const bool restoringFit = ticket.fitRestoring == FitRestoring::yes;
    // A start the canvas monitor asked for answers no viewer request of its own.
    const std::string own = ticket.intent ? "" : Members::string(resolved, "requestId").value_or("");
    auto& viewport = starts_.viewportRequests();
    const std::string answered = viewport.pendingRequest.value_or(own);
    viewport.pendingRequest.reset();
    const bool layoutChanged = restoringFit || ticket.intent;
    starts_.answerDisplayRequest(
        answered, layoutChanged ? CaptureStartHost::LayoutChange::changed : CaptureStartHost::LayoutChange::unchanged);
    starts_.resumeViewer(kFocusHintDelay);
    if (started.physical()) {
        starts_.awaitFitRestore(resolved, {ticket.startedLocked, starts_.screenLocked(), started.cancelledByLocalInput,
                                           ticket.session == PhysicalDisplayRecoveryPolicy::Session::fresh, restoringFit});
    }
    if (deferredOrientation) startDeferredOrientation(op);
}

std::string SessionLifecycle::startedStatus(const SessionStarted& started, const SessionDisplayFacts& facts) const {
    bool proportions = started.physical();
    if (!proportions && facts.sourceCanvasPlan) proportions = planLimitsFit(*facts.sourceCanvasPlan);
    if (proportions) return std::string(kProportionsRetained) + kStopSentence;
    return "Remote control active from " + starts_.browserLabel() + ". " + kStopSentence;
}

// An orientation flip the viewer asked for while connecting is applied once
// this start has completely ended, by a start of its own.
void SessionLifecycle::startDeferredOrientation(int64_t operation) {
    CaptureViewportRequests::ResumeTicket ticket{operation, lifecycle_, served_.session, served_.offerUntil};
    ShellTask::start([this, alive = std::weak_ptr<bool>(alive_), previous = captureTask_, ticket]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        if (alive.expired()) co_return;
        const CaptureViewportRequests::ResumeTicket current{operation_, lifecycle_, served_.session, served_.offerUntil};
        const auto access = host_.accessOn() ? CaptureViewportRequests::ResumeTicket::Access::on
                                             : CaptureViewportRequests::ResumeTicket::Access::off;
        if (!ticket.matches(access, starts_.phase(), current) || services_.sessionCapture->holdsStopFailure()) co_return;
        auto request = starts_.viewportRequests().takeDeferredOrientation(uptime());
        if (request) startCapture(*request, PhysicalDisplayRecoveryPolicy::Session::continuing);
    });
}

}  // namespace vantoro::shell
