#include "native/App/shell/session/ControllerCaptureStop.h"

namespace vantoro::shell {

QCoro::Task<void> ControllerCaptureStop::stopFully() {
    // Keeps the controller alive while its stop runs, whoever drops it meanwhile.
    const auto controller = controller_;
    auto stopping = controller->stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external);
    co_await std::move(stopping);
}

}  // namespace vantoro::shell
