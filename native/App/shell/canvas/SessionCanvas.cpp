#include "native/App/shell/canvas/SessionCanvas.h"

#include "native/App/shell/session/HelperEventMembers.h"

namespace vantoro::shell {

void SessionCanvas::endSession(SessionEnd end) {
    cancelMonitor();
    viewportRequests_ = CaptureViewportRequests{};
    fitRestore_ = PhysicalFitRestore{};
    if (end == SessionEnd::accessOff) gate_.reset();
}

void SessionCanvas::beginCapture(const nlohmann::json& prepared) {
    fitRestore_.cancelPending();
    cancelMonitor();
    displayRequest_ = prepared;
    viewportRequests_.begin(prepared);
}

void SessionCanvas::noteStarted(const nlohmann::json& resolved, const SessionStarted& started) {
    if (started.physical()) {
        viewportRequests_.virtual_ = false;
        displayRequest_["virtual"] = false;
        return;
    }
    const auto scale = HelperEventMembers::integer(started.started, "scale");
    if (scale == HelperEventMembers::integer(resolved, "scale")) return;
    if (scale) {
        displayRequest_["scale"] = *scale;
    } else {
        displayRequest_.erase("scale");
    }
}

void SessionCanvas::noteCanvasApplied(std::string key, double now) {
    canvasKey_ = std::move(key);
    gate_.noteApplied(now);
}

void SessionCanvas::holdFitRestoreForUnlock() {
    fitRestore_.attempts = 0;
    if (fitRestore_.pending) fitRestore_.pending->trigger = PhysicalFitRestore::Trigger::unlock;
}

void SessionCanvas::cancelMonitor() {
    if (monitor_) monitor_->cancel();
    monitor_.reset();
}

}  // namespace vantoro::shell
