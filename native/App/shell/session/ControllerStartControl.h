#pragma once

#include <memory>

#include "native/App/capture/CaptureController.h"
#include "native/App/shell/session/SessionStartControl.h"

namespace vantoro::shell {

// A session's capture start on the application's capture controller.
class ControllerStartControl final : public SessionStartControl {
public:
    explicit ControllerStartControl(std::shared_ptr<CaptureController> controller) : controller_(std::move(controller)) {}

    QCoro::Task<void> start(nlohmann::json request, StillValid stillValid, FailureHandler onFailure,
                            std::optional<platform::Size> minimumLogicalSize, bool yieldToLocalInput,
                            CaptureDisplayResize resize) override;
    QCoro::Task<void> stopForStart(CaptureStopRequest wishes) override;
    bool holdsStopFailure() const override { return controller_->lastStopFailure() != nullptr; }
    CaptureInPlaceResize inPlaceResize(const nlohmann::json& requested,
                                       const CaptureInPlaceResize::Occasion& occasion) const override {
        return controller_->inPlaceResize(requested, occasion);
    }
    bool parked() const override { return controller_->parkedUntil().has_value(); }
    void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay, CaptureDisplayResize resize) override {
        controller_->requireFreshConnectionReady(requestsVirtualDisplay, resize);
    }
    void retainPrimaryFailure(const std::exception_ptr& failure) override {
        controller_->retainPrimaryFailure(failure, CaptureController::FailureOrigin::start);
    }
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override {
        controller_->noteDiagnosticEvent(stage, duration, arg0, arg1);
    }
    void noteDiagnosticEventAt(uint64_t uptimeNanoseconds, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override {
        controller_->noteDiagnosticEventAt(uptimeNanoseconds, stage, duration, arg0, arg1);
    }

private:
    std::shared_ptr<CaptureController> controller_;
};

}  // namespace vantoro::shell
