// Finding CapCut: the compatibility app in front and its window, the one
// running compatibility app the canvas monitor warms up for, and whether
// CapCut shows its main page.
#include <algorithm>
#include <vector>

#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capcut/CapCutWindowAccess.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTLegacyWindowServer.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using Case = CapCutRefreshFailure::Case;
namespace Accessibility = platform::Accessibility;

// Messaging time-outs of the app element: detection, and the canvas
// monitor's look on every tick.
constexpr double kDetectionTimeout = 0.25;
constexpr double kPreflightTimeout = 0.1;
// The smallest window that counts as CapCut's main page.
constexpr double kLargeWidth = 800;
constexpr double kLargeHeight = 400;

platform::AXUIElement applicationElement(int32_t pid, double timeout) {
    const platform::AXUIElement app = Accessibility::createApplication(pid);
    Accessibility::setMessagingTimeout(app, timeout);
    return app;
}

bool hidden(int32_t pid) {
    const auto app = platform::RunningApplication::withPid(pid);
    return !app || app->hidden;
}

bool minimized(const platform::AXUIElement& window) {
    const auto answer = Accessibility::copyAttributeValue(window, "AXMinimized");
    const auto* value = std::get_if<bool>(&answer.value);
    return answer.status != platform::AXError::success || !value || *value;
}

// The app in front is still `pid`, shown, and the same process.
bool stillInFront(int32_t pid, uint64_t birth) {
    const auto front = platform::FrontmostApplication::current();
    return front && front->pid == pid && !hidden(pid) && NativeSpacesSession::diagnosticProcessEpoch(pid) == birth;
}

bool large(const nlohmann::json& row, int32_t pid) {
    namespace WindowInfo = platform::WindowInfo;
    const auto bounds = WindowInfo::bounds(row);
    const auto number = WindowInfo::number(row);
    if (WindowInfo::ownerPid(row) != pid || WindowInfo::layer(row) != 0 || !number || !bounds) return false;
    return bounds->width >= kLargeWidth && bounds->height >= kLargeHeight && VTLegacyWindowServer::onSomeSpace(*number) == true;
}

}  // namespace

std::optional<CapCutFullscreenRefresh::Target> CapCutFullscreenRefresh::detect(uint32_t display) {
    const auto front = platform::FrontmostApplication::current();
    if (!front || !front->pid) return std::nullopt;
    if (!NativeCapCutCanvasPlan::isCapCut(front->bundleIdentifier, front->executablePath)) return std::nullopt;
    const int32_t pid = *front->pid;
    const uint64_t birth = NativeSpacesSession::diagnosticProcessEpoch(pid);
    if (birth == 0 || !Accessibility::isProcessTrusted()) throw CapCutRefreshFailure(Case::changed);
    const auto projected = CapCutWindowAccess::projectWindow(applicationElement(pid, kDetectionTimeout), pid, birth,
                                                             CapCutWindowAccess::Selection::currentSpaceOnly);
    if (!projected) return std::nullopt;
    const auto& [element, identity] = *projected;
    const auto row = CapCutWindowAccess::soleRow(identity);
    if (!row || hidden(pid) || minimized(element) || platform::WindowInfo::isOnscreen(*row) != true) return std::nullopt;
    Accessibility::setMessagingTimeout(element, kDetectionTimeout);
    CapCutRefreshTarget detected{identity, false, {}};
    Target target = CapCutWindowAccess::operations(detected);
    const auto state = target.read();
    const auto bounds = platform::DisplayServices::bounds(display);
    if (!state || !bounds || !state->frame.intersects(*bounds)) throw CapCutRefreshFailure(Case::changed);
    if (!stillInFront(pid, birth)) return std::nullopt;
    target.detected.originalFullscreen = state->fullscreen;
    target.detected.originalFrame = DiagnosticRect::from(state->frame);
    return target;
}

std::optional<CapCutFullscreenRefresh::Identity> CapCutFullscreenRefresh::preflightIdentity() {
    if (!Accessibility::isProcessTrusted()) return std::nullopt;
    std::vector<platform::RunningApplication> running = platform::RunningApplication::all();
    std::erase_if(running, [](const platform::RunningApplication& app) {
        return !NativeCapCutCanvasPlan::isCapCut(app.bundleIdentifier, app.executablePath);
    });
    if (running.size() != 1) return std::nullopt;
    const int32_t pid = running.front().pid;
    const uint64_t birth = NativeSpacesSession::diagnosticProcessEpoch(pid);
    if (birth == 0) return std::nullopt;
    const auto projected = CapCutWindowAccess::projectWindow(applicationElement(pid, kPreflightTimeout), pid, birth,
                                                             CapCutWindowAccess::Selection::anySpace);
    if (!projected) return std::nullopt;
    return projected->second;
}

int64_t CapCutFullscreenRefresh::largeWindowCount(int32_t pid) {
    if (!VTLegacyWindowServer::available()) return 0;
    const auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    if (!rows || !rows->is_array()) return 0;
    return std::count_if(rows->begin(), rows->end(), [pid](const nlohmann::json& row) { return large(row, pid); });
}

bool CapCutFullscreenRefresh::windowOrderedOut(uint32_t window) { return VTLegacyWindowServer::orderedOut(window); }

}  // namespace vantoro
