#include "native/App/shell/session/ControllerStartControl.h"

#include <utility>

namespace vantoro::shell {

QCoro::Task<void> ControllerStartControl::start(nlohmann::json request, StillValid stillValid, FailureHandler onFailure,
                                                std::optional<platform::Size> minimumLogicalSize, bool yieldToLocalInput,
                                                CaptureDisplayResize resize) {
    auto run = controller_->start(std::move(request), std::move(stillValid), std::move(onFailure), minimumLogicalSize,
                                  yieldToLocalInput, resize);
    co_await std::move(run);
}

QCoro::Task<void> ControllerStartControl::stopForStart(CaptureStopRequest wishes) {
    auto stop = controller_->stop(wishes, CaptureStopCoordinator::Origin::startTransition);
    co_await std::move(stop);
}

}  // namespace vantoro::shell
