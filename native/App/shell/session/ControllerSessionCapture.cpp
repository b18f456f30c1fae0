#include "native/App/shell/session/ControllerSessionCapture.h"

#include <utility>

#include "native/App/activelayout/CanvasIntentProbe.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureMediaOutputs.h"
#include "native/App/capture/start/CaptureStartPhysicalFallback.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/pairing/MacError.h"
#include "native/App/shell/session/ControllerStartControl.h"
#include "native/App/transport/Transport.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using nlohmann::json;

// Numeric trail rows of a session's start (stage 11 unless named).
constexpr int64_t kInPlaceCode = 7070;
constexpr int64_t kParkedAdoptionCode = 7203;
constexpr int64_t kInPlaceFailedCode = 7071;
constexpr int64_t kPhysicalFirstCode = 7090;
constexpr int64_t kPhysicalFirstFailedCode = 7091;
constexpr int64_t kScaleRetryStage = 9;
// The window-cycle outcomes' rows, in the outcome's order from "changed".
constexpr int64_t kWindowCycleCodes = 7030;
// A workspace page looks this often whether another layout step has ended.
constexpr std::chrono::milliseconds kLayoutBusyPoll{50};

bool flag(const json& request, const char* key) {
    const auto found = request.find(key);
    return found != request.end() && found->is_boolean() && found->get<bool>();
}

std::optional<int64_t> integer(const json& request, const char* key) {
    const auto found = request.find(key);
    if (found == request.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

json withMember(json request, const char* key, json value) {
    request[key] = std::move(value);
    return request;
}

bool cancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

CaptureDisplayResize resizeOf(bool inPlace) { return inPlace ? CaptureDisplayResize::inPlace : CaptureDisplayResize::restart; }

bool sourceFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const NativeFullscreenSourceFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

ControllerSessionCapture::ControllerSessionCapture(std::shared_ptr<CaptureController> controller,
                                                   std::shared_ptr<SessionStartControl> starts)
    : controller_(std::move(controller)),
      starts_(starts ? std::move(starts) : std::make_shared<ControllerStartControl>(controller_)) {}

void ControllerSessionCapture::connectOutputs(Transport& transport) {
    transport_ = &transport;
    CaptureMediaOutputs::connect(*controller_, transport);
}

void ControllerSessionCapture::setCallbacks(SessionCaptureCallbacks callbacks) {
    CaptureCallbacks& wired = controller_->callbacks;
    wired.displayChanged = std::move(callbacks.displayChanged);
    wired.layoutWillChange = std::move(callbacks.layoutWillChange);
    wired.layoutChanged = std::move(callbacks.layoutChanged);
    wired.returnToOwnerSpace = std::move(callbacks.returnToOwnerSpace);
    wired.parkEnded = std::move(callbacks.parkEnded);
}

void ControllerSessionCapture::setFence(bool open) {
    if (!transport_) return;
    if (open) {
        transport_->openMediaFence();
    } else {
        transport_->closeMediaFence();
    }
}

void ControllerSessionCapture::requireValid(const SessionStart& start) const {
    if (start.stillValid && !start.stillValid()) throw platform::CancellationError();
}

void ControllerSessionCapture::retain(const std::exception_ptr& failure) { starts_->retainPrimaryFailure(failure); }

QCoro::Task<SessionStarted> ControllerSessionCapture::startForSession(SessionStart start) {
    bool inPlace = starts_->inPlaceResize(start.prepared, start.occasion).resizesInPlace();
    std::exception_ptr failure;
    SessionStarted started;
    try {
        if (starts_->holdsStopFailure()) throw MacError::message(cleanupHeldText);
        requireValid(start);
        auto stop = stopBeforeStart(start, inPlace);
        co_await std::move(stop);
        requireValid(start);
        starts_->requireFreshConnectionReady(start.readinessRequestsVirtual, resizeOf(inPlace));
        requireValid(start);
        CaptureStartTiming timing(start.timingMark);
        timing.note(*this, CaptureStartTiming::Point::admitted);
        if (start.afterAdmission) start.afterAdmission();
        // A canvas intent's window must still show before its canvas is made.
        auto probed = minimumLogicalSize(start, timing);
        const auto minimum = co_await std::move(probed);
        auto requested = startRequested(start, minimum, inPlace);
        started = co_await std::move(requested);
        started.minimumLogicalSize = minimum;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The session's failure path keeps the start's error as the capture's
        // primary failure. A start that access or a newer start overtook
        // reports nothing, not even the error of a step that failed after it.
        if (!start.stillValid || start.stillValid()) retain(failure);
        std::rethrow_exception(failure);
    }
    co_return started;
}

QCoro::Task<void> ControllerSessionCapture::stopBeforeStart(const SessionStart& start, bool inPlace) {
    const bool fresh = start.occasion.freshSession;
    if (inPlace) {
        starts_->noteDiagnosticEvent(kEvidenceStage, 0, 0, kInPlaceCode);
        co_return;
    }
    if (fresh && starts_->parked() && flag(start.prepared, "virtual")) {
        // The start adopts the parked private display as it is.
        starts_->noteDiagnosticEvent(kEvidenceStage, 0, 0, kParkedAdoptionCode);
        co_return;
    }
    const bool hadVirtualStream = starts_->inPlaceResize(start.prepared, start.occasion).streamsOnVirtualDisplay;
    auto stop = starts_->stopForStart(CaptureStopRequest::full(!fresh));
    co_await std::move(stop);
    if (hadVirtualStream && start.afterVirtualStop) {
        auto hold = start.afterVirtualStop();
        co_await std::move(hold);
    }
}

bool ControllerSessionCapture::physicalFirst(const SessionStart& start) const {
    if (!start.occasion.freshSession || start.occasion.hasCanvasIntent || starts_->parked()) return false;
    if (!flag(start.resolved, "virtual")) return false;
    const auto& front = start.frontApp;
    return !(front && NativeCapCutCanvasPlan::isCompatibilityApp(front->bundleIdentifier, front->executablePath));
}

QCoro::Task<std::optional<platform::Size>> ControllerSessionCapture::minimumLogicalSize(const SessionStart& start,
                                                                                        CaptureStartTiming& timing) {
    if (!start.intent || start.originalOnly) co_return std::nullopt;
    auto probe = CanvasIntentProbe::minimumSize(*start.intent, platform::DisplayServices::mainDisplayID(), start.stillValid);
    const auto minimum = co_await std::move(probe);
    timing.note(*this, CaptureStartTiming::Point::canvasProbed);
    co_return minimum;
}

QCoro::Task<void> ControllerSessionCapture::startStream(const SessionStart& start, json request,
                                                        std::optional<platform::Size> minimum, bool yieldToLocalInput,
                                                        CaptureDisplayResize resize) {
    setFence(true);
    auto run = starts_->start(std::move(request), start.stillValid, start.onFailure, minimum, yieldToLocalInput, resize);
    co_await std::move(run);
}

QCoro::Task<void> ControllerSessionCapture::stopForRetry() {
    setFence(false);
    auto stop = starts_->stopForStart(CaptureStopRequest::full(true));
    co_await std::move(stop);
}

QCoro::Task<SessionStarted> ControllerSessionCapture::startRequested(const SessionStart& start,
                                                                     std::optional<platform::Size> minimum, bool& inPlace) {
    if (physicalFirst(start)) {
        std::exception_ptr failure;
        try {
            auto physical = startStream(start, withMember(start.resolved, "virtual", false), std::nullopt, false);
            co_await std::move(physical);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            starts_->noteDiagnosticEvent(kEvidenceStage, 0, 0, kPhysicalFirstCode);
            co_return SessionStarted{SessionStartSource::physicalFirst, withMember(start.resolved, "virtual", false), false};
        }
        if (cancellation(failure) || !start.stillValid()) std::rethrow_exception(failure);
        starts_->noteDiagnosticEvent(kEvidenceStage, 0, 0, kPhysicalFirstFailedCode);
        retain(failure);
        auto stop = stopForRetry();
        co_await std::move(stop);
    }
    requireValid(start);
    std::exception_ptr failure;
    json started;
    try {
        auto retried = startWithRetries(start, minimum, inPlace);
        started = co_await std::move(retried);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        requireValid(start);
        co_return SessionStarted{SessionStartSource::requested, started, false};
    }
    const bool fallBack = flag(start.resolved, "virtual") &&
                          (sourceFailure(failure) || CaptureStartPhysicalFallback::cancelledByLocalInput(failure));
    if (!fallBack || !start.stillValid()) {
        if (!start.stillValid()) throw platform::CancellationError();
        std::rethrow_exception(failure);
    }
    auto fallback = fallBackToPhysical(start, failure);
    co_return co_await std::move(fallback);
}

QCoro::Task<json> ControllerSessionCapture::startWithRetries(const SessionStart& start, std::optional<platform::Size> minimum,
                                                             bool& inPlace) {
    const json& request = start.resolved;
    std::exception_ptr failure;
    try {
        auto first = startStream(start, request, minimum, true, resizeOf(inPlace));
        co_await std::move(first);
        co_return request;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancellation(failure)) std::rethrow_exception(failure);
    if (inPlace && start.stillValid()) {
        // The running display could not be resized: a full restart.
        inPlace = false;
        starts_->noteDiagnosticEvent(kEvidenceStage, 0, 0, kInPlaceFailedCode);
        retain(failure);
        auto stop = stopForRetry();
        co_await std::move(stop);
        try {
            starts_->requireFreshConnectionReady(true, CaptureDisplayResize::restart);
            auto again = startStream(start, request, minimum, true);
            co_await std::move(again);
            co_return request;
        } catch (...) {
            failure = std::current_exception();
        }
        if (cancellation(failure)) std::rethrow_exception(failure);
    }
    if (!flag(request, "virtual") || integer(request, "scale") != 1 || !start.stillValid()) std::rethrow_exception(failure);
    // A private display that cannot run at scale 1 gets one try at scale 2.
    retain(failure);
    auto stop = stopForRetry();
    co_await std::move(stop);
    starts_->requireFreshConnectionReady(true, CaptureDisplayResize::restart);
    const json doubled = withMember(request, "scale", 2);
    auto retry = startStream(start, doubled, minimum, true);
    co_await std::move(retry);
    starts_->noteDiagnosticEvent(kScaleRetryStage, 0, 7, 2);
    co_return doubled;
}

QCoro::Task<SessionStarted> ControllerSessionCapture::fallBackToPhysical(const SessionStart& start, std::exception_ptr failure) {
    const bool localInput = CaptureStartPhysicalFallback::cancelledByLocalInput(failure);
    retain(failure);
    setFence(false);
    requireValid(start);
    auto stop = starts_->stopForStart(CaptureStopRequest::full(true));
    co_await std::move(stop);
    requireValid(start);
    starts_->requireFreshConnectionReady(false, CaptureDisplayResize::restart);
    requireValid(start);
    const json physical = withMember(start.resolved, "virtual", false);
    auto run = startStream(start, physical, std::nullopt, false);
    co_await std::move(run);
    requireValid(start);
    co_return SessionStarted{SessionStartSource::physicalFallback, physical, localInput};
}

QCoro::Task<void> ControllerSessionCapture::park(std::chrono::seconds seconds) {
    auto parking = controller_->park(static_cast<double>(seconds.count()));
    co_await std::move(parking);
}

QCoro::Task<std::optional<std::string>> ControllerSessionCapture::desktopStep(json input, uint32_t display, StillValid stillValid,
                                                                              double deadline) {
    if (input.value("type", "") == "window-cycle") {
        auto cycle = controller_->cycleWindow(display, stillValid);
        const WindowCycleOutcome outcome = co_await std::move(cycle);
        controller_->noteDiagnosticEvent(kEvidenceStage, 0, 0, kWindowCycleCodes + static_cast<int64_t>(outcome));
        co_return text(outcome);
    }
    auto page = showWorkspacePage(integer(input, "page").value_or(0), std::move(stillValid), deadline);
    co_await std::move(page);
    co_return std::nullopt;
}

// Another page of the window layout on the private display; in native
// Spaces mode the pages are the Mac's own desktops and nothing changes. A
// layout step that runs (a gesture reapply, a window cycle) is waited for.
QCoro::Task<void> ControllerSessionCapture::showWorkspacePage(int64_t page, StillValid stillValid, double deadline) {
    CaptureController& capture = *controller_;
    if (capture.nativeSpacesMode()) co_return;
    while (capture.layoutBusy()) {
        auto pause = platform::Clock::current().pause(kLayoutBusyPoll);
        co_await std::move(pause);
        if (!stillValid() || platform::Clock::current().uptimeSeconds() >= deadline) throw platform::CancellationError();
    }
    // A negative page reads as one far out of range: the arrangement is skipped.
    auto show = capture.showWorkspacePage(static_cast<size_t>(page), std::move(stillValid));
    co_await std::move(show);
}

QCoro::Task<void> ControllerSessionCapture::reapplyGestureWindows() {
    auto reapply = controller_->reapplyGestureWindows();
    co_await std::move(reapply);
}

uint64_t ControllerSessionCapture::interactionEpoch() const { return controller_->windows().interactionRevision(); }

SessionDisplayFacts ControllerSessionCapture::displayFacts() const {
    CaptureController& capture = *controller_;
    const CaptureGeometry& geometry = capture.geometry();
    const WindowLayoutController& windows = capture.windows();
    SessionDisplayFacts facts;
    facts.captureGeometry = geometry.metadata();
    facts.virtualDisplay = capture.virtualAdapter() != nullptr;
    facts.nativeSpaces = capture.nativeSpacesMode();
    facts.display = geometry.display();
    facts.scale = geometry.desktopScale();
    facts.pixelWidth = geometry.encoded().width;
    facts.pixelHeight = geometry.encoded().height;
    facts.arrangedWindows = windows.arranged();
    facts.windowLayoutLimited = windows.limited();
    facts.workspacePaging = facts.virtualDisplay && !capture.nativeSpacesMode();
    facts.workspacePage = static_cast<int64_t>(windows.page());
    facts.workspacePageCount =
        windows.nativeFullscreen() || windows.spaceUnavailable() ? 0 : static_cast<int64_t>(windows.pages().size());
    facts.sourceCanvasPlan = geometry.canvasPlan();
    facts.originalSourceSize = geometry.originalSourceSize();
    facts.requiresExplicitResume = capture.requiresExplicitResume();
    return facts;
}

void ControllerSessionCapture::noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) {
    starts_->noteDiagnosticEvent(stage, duration, arg0, arg1);
}

void ControllerSessionCapture::noteDiagnosticEventAt(uint64_t uptimeNanoseconds, int64_t stage, int64_t duration, int64_t arg0,
                                                     int64_t arg1) {
    starts_->noteDiagnosticEventAt(uptimeNanoseconds, stage, duration, arg0, arg1);
}

std::pair<int64_t, int64_t> ControllerSessionCapture::frameCounts() const {
    const auto counts = controller_->frameStatusCounter().counts();
    return {counts.complete, counts.other};
}

std::optional<CapCutRefreshWindow> ControllerSessionCapture::capCutRefreshTarget() const {
    const auto& refresh = controller_->capCutRefresh();
    if (!refresh) return std::nullopt;
    return refresh->target();
}

SourceOverflowBaseline::Decision ControllerSessionCapture::judgeCanvasLayout(const ActiveCanvasLayout& layout, uint64_t epoch) {
    const auto decision = controller_->canvasLayoutDecision(layout, epoch);
    controller_->noteCanvasLayout(layout, decision);
    return decision;
}

void ControllerSessionCapture::refillCapCutMainPage() { controller_->refillCapCutMainPage(); }

bool ControllerSessionCapture::holdsStopFailure() const { return starts_->holdsStopFailure(); }

QCoro::Task<void> ControllerSessionCapture::reconcileRetiredNativeDisplay() {
    auto retirement = controller_->reconcileRetiredNativeDisplay();
    co_await std::move(retirement);
}

void ControllerSessionCapture::requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay) {
    starts_->requireFreshConnectionReady(requestsVirtualDisplay, CaptureDisplayResize::restart);
}

void ControllerSessionCapture::retainSessionFailure(SessionFailureReason reason) { controller_->retainSessionFailure(reason); }

void ControllerSessionCapture::keyframe() { controller_->keyframe(); }
void ControllerSessionCapture::resetFrameRates() { controller_->resetFrameRates(); }
void ControllerSessionCapture::setViewerRefresh(int64_t fps) { controller_->setViewerRefresh(fps); }
void ControllerSessionCapture::setViewerFrameRate(int64_t fps) { controller_->setViewerFrameRate(fps); }
void ControllerSessionCapture::setNetworkBitrate(int64_t bps) { controller_->setNetworkBitrate(bps); }
void ControllerSessionCapture::setLocalPath(bool local) { controller_->setLocalPath(local); }
void ControllerSessionCapture::noteViewerReport(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded) {
    controller_->noteViewerReport(lossPermille, queueMs, rttMs, decoded);
}
void ControllerSessionCapture::noteUserInteraction() { controller_->noteUserInteraction(); }
int64_t ControllerSessionCapture::workspaceCount() const { return controller_->workspaceCount(); }

}  // namespace vantoro::shell
