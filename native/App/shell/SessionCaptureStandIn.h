#pragma once

#include "native/App/pairing/MacError.h"
#include "native/App/shell/SessionCapture.h"

namespace vantoro::shell {

// Stands in for the session's capture until capture exists: nothing is held,
// so access can be turned on and the helper listens, but a session cannot
// get a picture or a desktop step, and ends with the capture's failure.
class SessionCaptureStandIn final : public SessionCapture {
public:
    static constexpr const char* unavailableText = "Screen capture is not available in this build.";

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

    bool holdsStopFailure() const override { return false; }
    bool canReconcileReleasedCapCutCleanup() override { return true; }
    QCoro::Task<void> reconcileRetiredNativeDisplay() override { co_return; }
    void requireFreshConnectionReady(std::optional<bool>) override {}
    void retainSessionFailure(SessionFailureReason) override {}

    void keyframe() override {}
    void resetFrameRates() override {}
    void setViewerRefresh(int64_t) override {}
    void setViewerFrameRate(int64_t) override {}
    void setNetworkBitrate(int64_t) override {}
    void setLocalPath(bool) override {}
    void noteViewerReport(int64_t, int64_t, int64_t, int64_t) override {}
    void noteUserInteraction() override {}
    int64_t workspaceCount() const override { return 0; }
};

}  // namespace vantoro::shell
