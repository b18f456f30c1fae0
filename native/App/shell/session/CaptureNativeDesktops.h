#pragma once

#include <memory>

#include "native/App/capture/CaptureController.h"
#include "native/App/shell/session/NativeDesktops.h"

namespace vantoro::shell {

// The window's native desktop actions carried out by the capture
// controller, which owns the native-Spaces session, the input epoch that
// gives the owner's authority and the status sentence the card shows.
class CaptureNativeDesktops final : public NativeDesktops {
public:
    explicit CaptureNativeDesktops(std::shared_ptr<CaptureController> capture) : capture_(std::move(capture)) {}

    QCoro::Task<void> restoreNativeDesktops(Recovery recovery, StillValid stillValid) override;
    QCoro::Task<NativeCreateReview::Preview> previewNativeCreateReview(StillValid stillValid) override;
    QCoro::Task<void> acknowledgeNativeCreateReview(NativeCreateReview::Preview preview, StillValid stillValid) override;
    std::string nativeSpacesStatus() const override { return capture_->nativeSpacesStatus(); }

private:
    std::shared_ptr<CaptureController> capture_;
};

}  // namespace vantoro::shell
