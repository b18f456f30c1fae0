#pragma once

#include "native/App/shell/NativeDesktops.h"

namespace vantoro::shell {

// The native desktop operations until the capture controller has them: the
// review of a pending desktop creation runs over the Spaces runs as the
// controller will run it (no capture, private display or desktop task exists
// in this build to refuse it); the restore is refused, as nothing here can
// restore arranged windows yet.
class NativeDesktopsStandIn final : public NativeDesktops {
public:
    static constexpr const char* restoreUnavailableText = "Restoring arranged windows is not available in this build.";

    NativeDesktopsStandIn();
    explicit NativeDesktopsStandIn(NativeCreateReview review) : review_(std::move(review)) {}

    QCoro::Task<void> restoreNativeDesktops(Recovery recovery, StillValid stillValid) override;
    QCoro::Task<NativeCreateReview::Preview> previewNativeCreateReview(StillValid stillValid) override;
    QCoro::Task<void> acknowledgeNativeCreateReview(NativeCreateReview::Preview preview, StillValid stillValid) override;
    std::string nativeSpacesStatus() const override { return status_; }

private:
    NativeCreateReview review_;
    std::string status_;
};

}  // namespace vantoro::shell
