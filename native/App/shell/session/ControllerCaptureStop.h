#pragma once

#include <memory>

#include "native/App/capture/CaptureController.h"
#include "native/App/shell/session/CaptureStop.h"

namespace vantoro::shell {

// The shell's capture stop over the application's one capture controller.
class ControllerCaptureStop final : public CaptureStop {
public:
    explicit ControllerCaptureStop(std::shared_ptr<CaptureController> controller) : controller_(std::move(controller)) {}

    QCoro::Task<void> stopFully() override;
    bool holdsPrivateDisplay() const override { return controller_->virtualAdapter() != nullptr; }
    void setCleanupNotice(CleanupNotice notice) override { controller_->callbacks.cleanupNotice = std::move(notice); }

private:
    std::shared_ptr<CaptureController> controller_;
};

}  // namespace vantoro::shell
