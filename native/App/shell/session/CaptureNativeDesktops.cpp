#include "native/App/shell/session/CaptureNativeDesktops.h"

namespace vantoro::shell {

QCoro::Task<void> CaptureNativeDesktops::restoreNativeDesktops(Recovery recovery, StillValid stillValid) {
    const std::shared_ptr<CaptureController> capture = capture_;
    auto restored = capture->restoreNativeDesktops(recovery == Recovery::includingEarlierRuns, std::move(stillValid));
    co_await std::move(restored);
}

QCoro::Task<NativeCreateReview::Preview> CaptureNativeDesktops::previewNativeCreateReview(StillValid stillValid) {
    co_return capture_->previewNativeCreateReview(std::move(stillValid));
}

QCoro::Task<void> CaptureNativeDesktops::acknowledgeNativeCreateReview(NativeCreateReview::Preview preview,
                                                                       StillValid stillValid) {
    const std::shared_ptr<CaptureController> capture = capture_;
    auto acknowledged = capture->acknowledgeNativeCreateReview(std::move(preview), std::move(stillValid));
    co_await std::move(acknowledged);
}

}  // namespace vantoro::shell
