#pragma once

#include <memory>

#include "native/App/capture/CaptureController.h"
#include "native/App/shell/session/SessionCapture.h"
#include "native/App/shell/session/SessionStartControl.h"

namespace vantoro::shell {

// The session's capture on the application's capture controller. A
// session's capture start reaches the controller through `startControl()`: the
// controller's own calls unless a test scripts them. Main thread only.
class ControllerSessionCapture final : public SessionCapture {
public:
    // `starts` absent: the session's starts go to `controller` itself.
    explicit ControllerSessionCapture(std::shared_ptr<CaptureController> controller,
                                      std::shared_ptr<SessionStartControl> starts = nullptr);

    void connectOutputs(Transport& transport) override;
    void setCallbacks(SessionCaptureCallbacks callbacks) override;
    SessionStartControl& startControl() override { return *starts_; }
    QCoro::Task<void> park(std::chrono::seconds seconds) override;
    bool parked() const override { return starts_->parked(); }
    QCoro::Task<std::optional<std::string>> desktopStep(nlohmann::json input, uint32_t display, StillValid stillValid,
                                                        double deadline) override;
    QCoro::Task<void> reapplyGestureWindows() override;
    uint64_t interactionEpoch() const override;
    SessionDisplayFacts displayFacts() const override;
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override;
    std::pair<int64_t, int64_t> frameCounts() const override;

    bool holdsStopFailure() const override;
    void expireOverdueCapCutExit() override { controller_->expireOverdueCapCutExit(); }
    bool releasedCapCutCleanupReconcilable() const override { return controller_->releasedCapCutCleanupReconcilable(); }
    QCoro::Task<void> reconcileRetiredNativeDisplay() override;
    void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay) override;
    void retainSessionFailure(SessionFailureReason reason) override;

    std::optional<CapCutRefreshWindow> capCutRefreshTarget() const override;
    SourceOverflowBaseline::Decision judgeCanvasLayout(const ActiveCanvasLayout& layout, uint64_t epoch) override;
    void refillCapCutMainPage() override;

    void keyframe() override;
    void resetFrameRates() override;
    void setViewerRefresh(int64_t fps) override;
    void setViewerFrameRate(int64_t fps) override;
    void setNetworkBitrate(int64_t bps) override;
    void setLocalPath(bool local) override;
    void noteViewerReport(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded) override;
    void noteUserInteraction() override;
    int64_t workspaceCount() const override;

private:
    QCoro::Task<void> showWorkspacePage(int64_t page, StillValid stillValid, double deadline);

    std::shared_ptr<CaptureController> controller_;
    std::shared_ptr<SessionStartControl> starts_;
};

}  // namespace vantoro::shell
