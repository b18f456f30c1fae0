#pragma once

#include <functional>
#include <utility>

#include "native/App/pairing/MacError.h"
#include "native/App/shell/SessionCapture.h"

namespace vantoro::shell {

// Stands in for the session's capture until capture exists: nothing is held,
// so access can be turned on and the helper listens, but a session cannot
// get a picture or a desktop step, and ends with the capture's failure.
// A session's failure still reaches the capture controller's numeric record.
class SessionCaptureStandIn final : public SessionCapture {
public:
    using RetainFailure = std::function<void(SessionFailureReason)>;
    static constexpr const char* unavailableText = "Screen capture is not available in this build.";

    explicit SessionCaptureStandIn(RetainFailure retainFailure = {}) : retainFailure_(std::move(retainFailure)) {}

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
    void retainSessionFailure(SessionFailureReason reason) override {
        if (retainFailure_) retainFailure_(reason);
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
    RetainFailure retainFailure_;
};

}  // namespace vantoro::shell
