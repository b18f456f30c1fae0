#include "native/App/shell/session/ShellServices.h"

#include "native/App/capture/CaptureController.h"
#include "native/App/shell/session/CaptureNativeDesktops.h"
#include "native/App/shell/session/ControllerCaptureDiagnostics.h"
#include "native/App/shell/session/ControllerCaptureStop.h"
#include "native/App/shell/session/ControllerSessionCapture.h"
#include "native/App/shell/session/GuardedAudioRestoration.h"

namespace vantoro::shell {

ShellServices ShellServices::forApplication(QuitSignal* quitSignal) {
    const auto controller = std::make_shared<CaptureController>();
    // The guard lives inside the controller; sharing the controller's life keeps it valid.
    const std::shared_ptr<LocalAudioGuard> guard(controller, &controller->localAudio());
    ShellServices services{std::make_shared<ControllerCaptureStop>(controller),
                           std::make_shared<GuardedAudioRestoration>(guard),
                           nullptr,
                           quitSignal,
                           std::make_shared<ControllerSessionCapture>(controller),
                           std::make_shared<CaptureNativeDesktops>(controller),
                           nullptr,
                           std::make_shared<ControllerCaptureDiagnostics>(controller),
                           std::make_shared<SelfRepairHost>()};
    services.updateChecks = UpdateChecks::scheduled;
    return services;
}

}  // namespace vantoro::shell
