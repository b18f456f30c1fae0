#include "native/App/shell/session/ControllerSessionCapture.h"

#include <utility>

#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureMediaOutputs.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/shell/session/ControllerStartControl.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using nlohmann::json;

// The window-cycle outcomes' rows (stage 11), in the outcome's order from "changed".
constexpr int64_t kWindowCycleCodes = 7030;
// A workspace page looks this often whether another layout step has ended.
constexpr std::chrono::milliseconds kLayoutBusyPoll{50};

}  // namespace

ControllerSessionCapture::ControllerSessionCapture(std::shared_ptr<CaptureController> controller,
                                                   std::shared_ptr<SessionStartControl> starts)
    : controller_(std::move(controller)),
      starts_(starts ? std::move(starts) : std::make_shared<ControllerStartControl>(controller_)) {}

void ControllerSessionCapture::connectOutputs(Transport& transport) { CaptureMediaOutputs::connect(*controller_, transport); }

void ControllerSessionCapture::setCallbacks(SessionCaptureCallbacks callbacks) {
    CaptureCallbacks& wired = controller_->callbacks;
    wired.displayChanged = std::move(callbacks.displayChanged);
    wired.layoutWillChange = std::move(callbacks.layoutWillChange);
    wired.layoutChanged = std::move(callbacks.layoutChanged);
    wired.returnToOwnerSpace = std::move(callbacks.returnToOwnerSpace);
    wired.parkEnded = std::move(callbacks.parkEnded);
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
    auto page = showWorkspacePage(HelperEventMembers::integer(input, "page").value_or(0), std::move(stillValid), deadline);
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
