// A session's capture start, from its call to the session's end or its
// stream: the stop before it, its admission, the physical display first for
// a fresh session, the full restart after a failed in-place resize, the
// retry at scale 2, the physical fallback, the media fence around each call
// of the capture's start, and the success and failure paths; then the
// orientation flip held back while it ran.

#include "native/App/activelayout/CanvasIntentProbe.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capture/start/CaptureStartPhysicalFallback.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/pairing/MacError.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/session/CanvasPlanShape.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/shell/session/SessionHost.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/shell/session/SessionStartControl.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "platform/mac/DisplayServices.h"
#include "platform/types/ExceptionDescription.h"
#include "platform/types/ThrownAs.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;
using platform::Size;

constexpr const char* kPreparingText = "Browser connected. Preparing your desktop…";
constexpr const char* kCleanupHeldText = "Display cleanup is held; no automatic transition was retried.";
constexpr const char* kStopSentence = "STOP access ends screen, audio and input.";
constexpr const char* kProportionsRetained =
    "Connected. Mac proportions are retained to show the complete desktop; the viewer may have borders. ";
// Seconds the owner's app is kept in front once the new stream runs.
constexpr double kHoldAfterStart = 0.3;
// Seconds it is kept in front after a private-display stream was stopped.
constexpr double kHoldAfterVirtualStop = 1.5;
// Delay of the focus hint after a start.
constexpr double kFocusHintDelay = 0.6;

// Numeric trail rows of a session's start (evidence stage unless named).
constexpr int64_t kInPlaceCode = 7070;
constexpr int64_t kParkedAdoptionCode = 7203;
constexpr int64_t kInPlaceFailedCode = 7071;
constexpr int64_t kPhysicalFirstCode = 7090;
constexpr int64_t kPhysicalFirstFailedCode = 7091;
constexpr int64_t kScaleRetryStage = 9;

bool requestsVirtual(const json& request) { return Members::boolean(request, "virtual") == true; }

bool cancellation(const std::exception_ptr& failure) { return platform::thrownAs<platform::CancellationError>(failure); }

json withMember(json request, const char* key, json value) {
    request[key] = std::move(value);
    return request;
}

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
    ticket.startedLocked = host_.screenLocked();
    ticket.frontApp = platform::FrontmostApplication::current();
    host_.recordOwnerSpace();
    ticket.prepared = host_.displayRecovery().preparationDisplay(display, session);
    ticket.given = std::move(display);
    dropApplicationsPreparation();
    host_.prepareViewer(ticket.prepared);
    ticket.operation = beginOperation();
    host_.showConnecting(kPreparingText);
    replaceCaptureTask(ShellTask::start([this, previous = captureTask_, ticket = std::move(ticket)]() -> QCoro::Task<void> {
        CaptureStartTiming timing;
        if (previous) co_await previous->finished();
        timing.note(startControl(), CaptureStartTiming::Point::previousStartEnded);
        auto run = runCaptureStart(ticket, timing);
        co_await std::move(run);
    }));
}

bool SessionLifecycle::operationValid(int64_t operation) const { return host_.accessOn() && operation_ == operation; }

bool SessionLifecycle::stillValid(const StartValidity& validity) const {
    return operationValid(validity.operation) && lifecycle_ == validity.lifecycle && !validity.session.empty() &&
           served_.session == validity.session && served_.offerUntil == validity.offerUntil;
}

// The capture may keep the test beyond the start task.
std::function<bool()> SessionLifecycle::stillValidTest(const CaptureStartRun& run) const {
    return [this, validity = run.validity] { return stillValid(validity); };
}

void SessionLifecycle::requireStillValid(const CaptureStartRun& run) const {
    if (!stillValid(run)) throw platform::CancellationError();
}

SessionStartControl& SessionLifecycle::startControl() const { return services_.sessionCapture->startControl(); }

// The start task: a stale start ends without a word; a failed one ends the
// session, a running one tells the viewer.
QCoro::Task<void> SessionLifecycle::runCaptureStart(CaptureStartTicket ticket, CaptureStartTiming timing) {
    if (!operationValid(ticket.operation)) co_return;
    CaptureStartRun run = beginRun(std::move(ticket), timing);
    std::exception_ptr failure;
    SessionStarted started;
    try {
        auto starting = startStream(run);
        started = co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        captureStartFailed(run, failure);
        co_return;
    }
    auto success = captureStarted(std::move(run), std::move(started));
    co_await std::move(success);
}

// What the start decides before it touches the capture. The session it
// belongs to is the one served now.
SessionLifecycle::CaptureStartRun SessionLifecycle::beginRun(CaptureStartTicket ticket, CaptureStartTiming timing) const {
    CaptureStartRun run{.ticket = std::move(ticket), .timing = timing};
    const CaptureStartTicket& given = run.ticket;
    run.fresh = given.session == PhysicalDisplayRecoveryPolicy::Session::fresh;
    run.occasion.freshSession = run.fresh;
    run.occasion.restoringFit = given.fitRestoring == FitRestoring::yes;
    run.occasion.hasCanvasIntent = given.intent.has_value();
    run.readinessRequestsVirtual = run.fresh ? std::optional<bool>(requestsVirtual(given.given)) : readinessDisplayRequest();
    // A fresh session starts as if no earlier failure held it to the
    // physical display; the flag itself changes only once the start is admitted.
    PhysicalDisplayRecoveryPolicy recovery = host_.displayRecovery();
    if (run.fresh) recovery.originalOnly = false;
    run.originalOnly = recovery.originalOnly;
    run.resolved = recovery.resolve(given.given);
    run.validity = {run.ticket.operation, lifecycle_, served_.session, served_.offerUntil};
    return run;
}

// From the held cleanup's check to the running stream. A failure is kept
// as the capture's primary failure, unless access or a newer start overtook
// the start: then nothing is reported, not even the error of a step that
// failed after it.
QCoro::Task<SessionStarted> SessionLifecycle::startStream(CaptureStartRun& run) {
    SessionStartControl& capture = startControl();
    const CaptureInPlaceResize plan = capture.inPlaceResize(run.ticket.prepared, run.occasion);
    run.resize = plan.resizesInPlace() ? CaptureDisplayResize::inPlace : CaptureDisplayResize::restart;
    std::exception_ptr failure;
    SessionStarted started;
    try {
        if (capture.holdsStopFailure()) throw MacError::message(kCleanupHeldText);
        requireStillValid(run);
        auto stop = stopBeforeStart(run, plan);
        co_await std::move(stop);
        requireStillValid(run);
        capture.requireFreshConnectionReady(run.readinessRequestsVirtual, run.resize);
        requireStillValid(run);
        run.timing.note(capture, CaptureStartTiming::Point::admitted);
        admit(run);
        // A canvas intent's window must still show before its canvas is made.
        auto probed = minimumLogicalSize(run);
        const auto minimum = co_await std::move(probed);
        auto requested = startRequested(run, minimum);
        started = co_await std::move(requested);
        started.minimumLogicalSize = minimum;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (stillValid(run)) retainFirstFailure(failure);
        std::rethrow_exception(failure);
    }
    co_return started;
}

// Nothing is stopped for an in-place resize or a parked private display a
// fresh session adopts; otherwise the running capture stops, and the
// owner's app is kept in front after a private-display stream ended.
QCoro::Task<void> SessionLifecycle::stopBeforeStart(const CaptureStartRun& run, const CaptureInPlaceResize& plan) {
    SessionStartControl& capture = startControl();
    if (run.resize == CaptureDisplayResize::inPlace) {
        capture.noteDiagnosticEvent(kEvidenceStage, 0, 0, kInPlaceCode);
        co_return;
    }
    if (run.fresh && capture.parked() && requestsVirtual(run.ticket.prepared)) {
        capture.noteDiagnosticEvent(kEvidenceStage, 0, 0, kParkedAdoptionCode);
        co_return;
    }
    auto stop = capture.stopForStart(CaptureStopRequest::full(!run.fresh));
    co_await std::move(stop);
    if (plan.streamsOnVirtualDisplay) {
        const int64_t op = run.ticket.operation;
        auto hold = host_.holdForeground(run.ticket.frontApp, kHoldAfterVirtualStop, [this, op] { return operation_ == op; });
        co_await std::move(hold);
    }
}

// The session records the request it now streams for. A start that ends
// before this leaves the session's display recovery as it was.
void SessionLifecycle::admit(const CaptureStartRun& run) {
    if (run.fresh) host_.displayRecovery().originalOnly = false;
    host_.adoptDisplayRequest(run.resolved);
}

QCoro::Task<std::optional<Size>> SessionLifecycle::minimumLogicalSize(CaptureStartRun& run) {
    if (!run.ticket.intent || run.originalOnly) co_return std::nullopt;
    auto probe =
        CanvasIntentProbe::minimumSize(*run.ticket.intent, platform::DisplayServices::mainDisplayID(), stillValidTest(run));
    const auto minimum = co_await std::move(probe);
    run.timing.note(startControl(), CaptureStartTiming::Point::canvasProbed);
    co_return minimum;
}

// A fresh session's first picture, unless the owner's app in front needs the
// private display at once.
bool SessionLifecycle::physicalFirst(const CaptureStartRun& run) const {
    if (!run.fresh || run.occasion.hasCanvasIntent || startControl().parked()) return false;
    if (!requestsVirtual(run.resolved)) return false;
    const auto& front = run.ticket.frontApp;
    return !(front && NativeCapCutCanvasPlan::isCompatibilityApp(front->bundleIdentifier, front->executablePath));
}

// The physical display first when it applies; the requested display, with
// its retries; the physical display when the private one cannot be used.
QCoro::Task<SessionStarted> SessionLifecycle::startRequested(CaptureStartRun& run, std::optional<Size> minimum) {
    SessionStartControl& capture = startControl();
    const json physical = withMember(run.resolved, "virtual", false);
    if (physicalFirst(run)) {
        std::exception_ptr failure;
        try {
            auto first = callStart(run, physical, std::nullopt, false);
            co_await std::move(first);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            capture.noteDiagnosticEvent(kEvidenceStage, 0, 0, kPhysicalFirstCode);
            co_return SessionStarted{SessionStartSource::physicalFirst, physical, false};
        }
        if (cancellation(failure) || !stillValid(run)) std::rethrow_exception(failure);
        capture.noteDiagnosticEvent(kEvidenceStage, 0, 0, kPhysicalFirstFailedCode);
        retainFirstFailure(failure);
        auto stop = stopForRetry();
        co_await std::move(stop);
    }
    requireStillValid(run);
    std::exception_ptr failure;
    json started;
    try {
        auto retried = startWithRetries(run, minimum);
        started = co_await std::move(retried);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        requireStillValid(run);
        co_return SessionStarted{SessionStartSource::requested, started, false};
    }
    const bool fallBack = requestsVirtual(run.resolved) && (platform::thrownAs<NativeFullscreenSourceFailure>(failure) ||
                                                            CaptureStartPhysicalFallback::cancelledByLocalInput(failure));
    if (!stillValid(run)) throw platform::CancellationError();
    if (!fallBack) std::rethrow_exception(failure);
    auto fallback = fallBackToPhysical(run, failure);
    co_return co_await std::move(fallback);
}

// The requested display; after a failed in-place resize a full restart,
// and a private display asked for at scale 1 gets one more try at scale 2.
// Returns the request the stream started with.
QCoro::Task<json> SessionLifecycle::startWithRetries(CaptureStartRun& run, std::optional<Size> minimum) {
    SessionStartControl& capture = startControl();
    const json& request = run.resolved;
    std::exception_ptr failure;
    try {
        auto first = callStart(run, request, minimum, true, run.resize);
        co_await std::move(first);
        co_return request;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancellation(failure)) std::rethrow_exception(failure);
    if (run.resize == CaptureDisplayResize::inPlace && stillValid(run)) {
        run.resize = CaptureDisplayResize::restart;
        capture.noteDiagnosticEvent(kEvidenceStage, 0, 0, kInPlaceFailedCode);
        retainFirstFailure(failure);
        auto stop = stopForRetry();
        co_await std::move(stop);
        try {
            capture.requireFreshConnectionReady(true, CaptureDisplayResize::restart);
            auto restart = callStart(run, request, minimum, true);
            co_await std::move(restart);
            co_return request;
        } catch (...) {
            failure = std::current_exception();
        }
        if (cancellation(failure)) std::rethrow_exception(failure);
    }
    if (!requestsVirtual(request) || Members::integer(request, "scale") != 1 || !stillValid(run)) std::rethrow_exception(failure);
    retainFirstFailure(failure);
    auto stop = stopForRetry();
    co_await std::move(stop);
    capture.requireFreshConnectionReady(true, CaptureDisplayResize::restart);
    const json doubled = withMember(request, "scale", 2);
    auto retry = callStart(run, doubled, minimum, true);
    co_await std::move(retry);
    capture.noteDiagnosticEvent(kScaleRetryStage, 0, 7, 2);
    co_return doubled;
}

// The private display could not be used, or the owner's local input made
// its start give way: the physical display streams instead.
QCoro::Task<SessionStarted> SessionLifecycle::fallBackToPhysical(const CaptureStartRun& run, std::exception_ptr failure) {
    SessionStartControl& capture = startControl();
    const bool localInput = CaptureStartPhysicalFallback::cancelledByLocalInput(failure);
    retainFirstFailure(failure);
    host_.setMediaFence(SessionHost::MediaFence::closed);
    requireStillValid(run);
    auto stop = capture.stopForStart(CaptureStopRequest::full(true));
    co_await std::move(stop);
    requireStillValid(run);
    capture.requireFreshConnectionReady(false, CaptureDisplayResize::restart);
    requireStillValid(run);
    const json physical = withMember(run.resolved, "virtual", false);
    auto start = callStart(run, physical, std::nullopt, false);
    co_await std::move(start);
    requireStillValid(run);
    co_return SessionStarted{SessionStartSource::physicalFallback, physical, localInput};
}

// One call of the capture's start, with the media fence open for it. A
// running capture that fails later ends the session, if it is still the one
// the start belonged to.
QCoro::Task<void> SessionLifecycle::callStart(const CaptureStartRun& run, json request, std::optional<Size> minimum,
                                              bool yieldToLocalInput, CaptureDisplayResize resize) {
    const int64_t op = run.ticket.operation;
    const std::string session = run.validity.session;
    auto onFailure = [this, alive = std::weak_ptr<bool>(alive_), op, session](const std::string& text) {
        if (alive.expired()) return;
        const auto reason = services_.sessionCapture->displayFacts().requiresExplicitResume
                                ? SessionFailureReason::captureSystemStopped
                                : SessionFailureReason::captureFailure;
        failSession({text, reason, op, session, SessionFailure::Retry::yes});
    };
    host_.setMediaFence(SessionHost::MediaFence::open);
    auto start =
        startControl().start(std::move(request), stillValidTest(run), std::move(onFailure), minimum, yieldToLocalInput, resize);
    co_await std::move(start);
}

// The media fence closes before the stop that prepares another start.
QCoro::Task<void> SessionLifecycle::stopForRetry() {
    host_.setMediaFence(SessionHost::MediaFence::closed);
    auto stop = startControl().stopForStart(CaptureStopRequest::full(true));
    co_await std::move(stop);
}

// The capture keeps the first it is given of a start's failures.
void SessionLifecycle::retainFirstFailure(const std::exception_ptr& failure) { startControl().retainPrimaryFailure(failure); }

void SessionLifecycle::captureStartFailed(const CaptureStartRun& run, const std::exception_ptr& failure) {
    const int64_t op = run.ticket.operation;
    if (!operationValid(op)) return;
    host_.noteStartFailed();
    failSession({"Desktop could not start: " + describeCaptureFailure(failure), SessionFailureReason::captureStart, op,
                 std::nullopt, SessionFailure::Retry::yes});
}

QCoro::Task<void> SessionLifecycle::captureStarted(CaptureStartRun run, SessionStarted started) {
    const CaptureStartTicket& ticket = run.ticket;
    const int64_t op = ticket.operation;
    const json& resolved = run.resolved;
    if (!operationValid(op)) co_return;
    host_.displayRecovery().originalOnly = false;
    const SessionDisplayFacts facts = services_.sessionCapture->displayFacts();
    host_.noteStreamStarted(resolved, started, facts);
    clearRecoveryAttempts();
    host_.showConnected(startedStatus(started, facts));
    host_.noteCanvasApplied(resolved, started, facts);
    const bool deferredOrientation = host_.viewportRequests().deferredOrientation.has_value();
    auto hold = host_.holdForeground(ticket.frontApp, kHoldAfterStart, [this, op] { return operation_ == op; });
    co_await std::move(hold);
    auto reapply = services_.sessionCapture->reapplyGestureWindows();
    co_await std::move(reapply);
    const bool restoringFit = ticket.fitRestoring == FitRestoring::yes;
    // A start the canvas monitor asked for answers no viewer request of its own.
    const std::string own = ticket.intent ? "" : Members::string(resolved, "requestId").value_or("");
    auto& viewport = host_.viewportRequests();
    const std::string answered = viewport.pendingRequest.value_or(own);
    viewport.pendingRequest.reset();
    const bool layoutChanged = restoringFit || ticket.intent;
    host_.answerDisplayRequest(answered,
                               layoutChanged ? SessionHost::LayoutChange::changed : SessionHost::LayoutChange::unchanged);
    host_.resumeViewer(kFocusHintDelay);
    if (started.physical()) {
        host_.awaitFitRestore(resolved, {ticket.startedLocked, host_.screenLocked(), started.cancelledByLocalInput,
                                         ticket.session == PhysicalDisplayRecoveryPolicy::Session::fresh, restoringFit});
    }
    if (deferredOrientation) startDeferredOrientation(op);
}

std::string SessionLifecycle::startedStatus(const SessionStarted& started, const SessionDisplayFacts& facts) const {
    bool proportions = started.physical();
    if (!proportions && facts.sourceCanvasPlan) proportions = planLimitsFit(*facts.sourceCanvasPlan);
    if (proportions) return std::string(kProportionsRetained) + kStopSentence;
    return "Remote control active from " + host_.browserLabel() + ". " + kStopSentence;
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
        if (!ticket.matches(access, host_.phase(), current) || services_.sessionCapture->holdsStopFailure()) co_return;
        auto request = host_.viewportRequests().takeDeferredOrientation(uptime());
        if (request) startCapture(*request, PhysicalDisplayRecoveryPolicy::Session::continuing);
    });
}

}  // namespace vantoro::shell
