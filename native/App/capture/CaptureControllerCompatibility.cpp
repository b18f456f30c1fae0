// The capture controller's layout steps around the compatibility apps: the
// gesture reapply, the viewer's window cycle, the periodic layout refresh and
// bringing the capture's app back in front.
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/layout/LayoutWindow.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/RunningApplication.h"

namespace vantoro {
namespace {

constexpr double kForegroundTimeout = 0.2;
// Trail rows of these steps: the evidence stage with the code of what happened.
constexpr int64_t kSourceCycledOutCode = 7035;
constexpr int64_t kForegroundReclaimedCode = 7042;
constexpr int64_t kOwnerSpaceReturnedCode = 7043;

// The pid a layout id ("812-4711") starts with; nothing when it does not read
// as a 32-bit decimal number.
std::optional<int32_t> ownerOf(const std::string& id) {
    const size_t start = id.find_first_not_of('-');
    if (start == std::string::npos) return std::nullopt;
    const size_t end = std::min(id.find('-', start), id.size());
    int32_t pid = 0;
    const char* first = id.data() + start;
    const char* last = id.data() + end;
    const auto [stop, error] = std::from_chars(first, last, pid);
    if (error != std::errc() || stop != last) return std::nullopt;
    return pid;
}

// Cycling leaves the windows of compatibility apps alone.
bool belongsToCompatibilityApp(const std::string& id) {
    const auto pid = ownerOf(id);
    return pid && NativeCapCutCanvasPlan::isCompatibilityApp(*pid);
}

}  // namespace

QCoro::Task<void> CaptureController::reapplyGestureWindows() {
    refillCapCutMainPage();
    if (layoutSteps_.busy()) co_return;
    const auto step = layoutSteps_.begin();
    co_await windows_.reapplyGestureWindows(geometry_.display());
    keyframe();
}

QCoro::Task<void> CaptureController::showWorkspacePage(size_t page, WindowLayoutController::StillValid stillValid) {
    const auto step = layoutSteps_.begin();
    if (!virtual_) co_return;
    const uint32_t display = virtual_->displayID();
    const bool skip = windows_.synchronizeSpace(display) || windows_.nativeFullscreen() || windows_.spaceUnavailable() ||
                      page >= windows_.pages().size();
    if (!skip && windows_.selectPage(page)) {
        auto arrange = windows_.arrange(display, std::move(stillValid), std::nullopt, std::nullopt);
        co_await std::move(arrange);
    }
    keyframe();
}

void CaptureController::refillCapCutMainPage() {
    if (capCut_.refresh()) capCut_.refresh()->refill();
}

QCoro::Task<WindowCycleOutcome> CaptureController::cycleWindow(uint32_t display, WindowLayoutController::StillValid stillValid) {
    if (layoutSteps_.busy()) co_return WindowCycleOutcome::busy;
    const auto step = layoutSteps_.begin();
    const WindowCycleOutcome outcome =
        co_await windows_.cycleWindow(display, fullscreenSource_.windowID(), belongsToCompatibilityApp, std::move(stillValid));
    if (outcome == WindowCycleOutcome::source) {
        noteDiagnosticEvent(kEvidenceStage, 0, 0, kSourceCycledOutCode);
        fullscreenSource_.noteLeftFullScreen();
        co_await windows_.performPendingSourceExit();
        co_await windows_.reapplyGestureWindows(display);
        keyframe();
        co_return WindowCycleOutcome::changed;
    }
    if (outcome == WindowCycleOutcome::changed) keyframe();
    co_return outcome;
}

QCoro::Task<void> CaptureController::refreshLayout(uint32_t display, int64_t generation, std::shared_ptr<Stream> stream) {
    if (layoutSteps_.busy() || windows_.arrangementYielded()) co_return;
    const auto step = layoutSteps_.begin();
    const auto announce = [this] {
        if (callbacks.layoutWillChange) callbacks.layoutWillChange();
    };
    const auto stillValid = [this, generation, expected = stream.get()] {
        return generation_ == generation && streamSlot_.isCurrent(expected);
    };
    const bool changed = co_await windows_.discover(display, announce, stillValid);
    if (!changed) co_return;
    keyframe();
    if (callbacks.layoutChanged) callbacks.layoutChanged();
}

bool CaptureController::takesForeground(const std::optional<platform::FrontmostApplication>& app) {
    if (!app) return false;
    if (app->pid == static_cast<int32_t>(::getpid())) return true;
    return NativeCapCutCanvasPlan::isCompatibilityApp(app->bundleIdentifier, app->executablePath);
}

bool CaptureController::reclaimFromCompatibilityApp(int32_t pid) {
    const auto front = platform::FrontmostApplication::current();
    if (!front || front->pid == pid || !takesForeground(front)) return false;
    const auto app = platform::RunningApplication::withPid(pid);
    if (!app || NativeCapCutCanvasPlan::isCompatibilityApp(app->bundleIdentifier, app->executablePath)) return false;
    if (callbacks.returnToOwnerSpace && callbacks.returnToOwnerSpace()) {
        noteDiagnosticEvent(kEvidenceStage, 0, 0, kOwnerSpaceReturnedCode);
        return true;
    }
    // Either call may be refused; the reclaim was asked for all the same.
    const platform::AXUIElement element = platform::Accessibility::createApplication(pid);
    platform::Accessibility::setMessagingTimeout(element, kForegroundTimeout);
    platform::Accessibility::setAttributeValue(element, "AXFrontmost", true);
    app->activate();
    noteDiagnosticEvent(kEvidenceStage, 0, 0, kForegroundReclaimedCode);
    return true;
}

}  // namespace vantoro
