#pragma once

#include <memory>

#include "native/App/capture/CaptureController.h"
#include "native/App/shell/session/CaptureStartTiming.h"
#include "native/App/shell/session/SessionCapture.h"
#include "native/App/shell/session/SessionStartControl.h"

namespace vantoro::shell {

// The session's capture on the application's capture controller: the stop
// before each start (or the in-place resize and the parked capture that
// need none), the readiness check, the physical display first for a fresh
// session, the retry at scale 2, the full restart after a failed in-place
// resize and the fall back to the physical display. The media fence is
// opened right before every start and closed before every stop that
// prepares a retry. Main thread only.
class ControllerSessionCapture final : public SessionCapture {
public:
    static constexpr const char* cleanupHeldText = "Display cleanup is held; no automatic transition was retried.";

    // `starts` absent: the session's starts go to `controller` itself.
    explicit ControllerSessionCapture(std::shared_ptr<CaptureController> controller,
                                      std::shared_ptr<SessionStartControl> starts = nullptr);

    void connectOutputs(Transport& transport) override;
    void setCallbacks(SessionCaptureCallbacks callbacks) override;
    QCoro::Task<SessionStarted> startForSession(SessionStart start) override;
    QCoro::Task<void> park(std::chrono::seconds seconds) override;
    bool parked() const override { return starts_->parked(); }
    QCoro::Task<std::optional<std::string>> desktopStep(nlohmann::json input, uint32_t display, StillValid stillValid,
                                                        double deadline) override;
    QCoro::Task<void> reapplyGestureWindows() override;
    uint64_t interactionEpoch() const override;
    SessionDisplayFacts displayFacts() const override;
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override;
    void noteDiagnosticEventAt(uint64_t uptimeNanoseconds, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override;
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

    CaptureController& controller() { return *controller_; }

private:
    QCoro::Task<void> stopBeforeStart(const SessionStart& start, bool inPlace);
    QCoro::Task<SessionStarted> startRequested(const SessionStart& start, std::optional<platform::Size> minimum, bool& inPlace);
    QCoro::Task<nlohmann::json> startWithRetries(const SessionStart& start, std::optional<platform::Size> minimum, bool& inPlace);
    QCoro::Task<std::optional<platform::Size>> minimumLogicalSize(const SessionStart& start, CaptureStartTiming& timing);
    QCoro::Task<SessionStarted> fallBackToPhysical(const SessionStart& start, std::exception_ptr failure);
    QCoro::Task<void> startStream(const SessionStart& start, nlohmann::json request, std::optional<platform::Size> minimum,
                                  bool yieldToLocalInput, CaptureDisplayResize resize = CaptureDisplayResize::restart);
    QCoro::Task<void> stopForRetry();
    QCoro::Task<void> showWorkspacePage(int64_t page, StillValid stillValid, double deadline);
    bool physicalFirst(const SessionStart& start) const;
    void requireValid(const SessionStart& start) const;
    void retain(const std::exception_ptr& failure);
    void setFence(bool open);

    std::shared_ptr<CaptureController> controller_;
    std::shared_ptr<SessionStartControl> starts_;
    Transport* transport_ = nullptr;
};

}  // namespace vantoro::shell
