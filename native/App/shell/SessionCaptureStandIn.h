#pragma once

#include <memory>
#include <utility>

#include "native/App/capture/CaptureController.h"
#include "native/App/pairing/MacError.h"
#include "native/App/shell/SessionCapture.h"

namespace vantoro::shell {

// Stands in for the session's capture until capture exists: access can be
// turned on and the helper listens, but a session cannot get a picture or a
// desktop step, and ends with the capture's failure. A display teardown held
// by an earlier run of the application is still retired through the capture
// controller, and a session's failure still reaches its numeric record.
class SessionCaptureStandIn final : public SessionCapture {
public:
    static constexpr const char* unavailableText = "Screen capture is not available in this build.";

    explicit SessionCaptureStandIn(std::shared_ptr<CaptureController> controller = nullptr)
        : controller_(std::move(controller)) {}

    QCoro::Task<void> startForSession(nlohmann::json, StillValid) override {
        throw MacError::message(unavailableText);
        co_return;
    }
    QCoro::Task<void> park(std::chrono::seconds) override { co_return; }
    QCoro::Task<void> desktopStep(nlohmann::json, StillValid) override {
        throw MacError::message(unavailableText);
        co_return;
    }
    void sendDisplayStatus(std::optional<std::string>) override {}

    bool holdsStopFailure() const override { return controller_ && controller_->lastStopFailure(); }
    bool canReconcileReleasedCapCutCleanup() override { return true; }
    QCoro::Task<void> reconcileRetiredNativeDisplay() override {
        if (!controller_) co_return;
        auto retirement = controller_->reconcileRetiredNativeDisplay();
        co_await std::move(retirement);
    }
    void requireFreshConnectionReady(std::optional<bool>) override {}
    void retainSessionFailure(SessionFailureReason reason) override {
        if (controller_) controller_->retainSessionFailure(reason);
    }

    void keyframe() override {}
    void resetFrameRates() override {}
    void setViewerRefresh(int64_t) override {}
    void setViewerFrameRate(int64_t) override {}
    void setNetworkBitrate(int64_t) override {}
    void setLocalPath(bool) override {}
    void noteViewerReport(int64_t, int64_t, int64_t, int64_t) override {}
    void noteUserInteraction() override {}
    int64_t workspaceCount() const override { return 0; }

private:
    std::shared_ptr<CaptureController> controller_;
};

}  // namespace vantoro::shell
