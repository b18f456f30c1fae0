#include "native/App/shell/ShellServices.h"

#include "native/App/shell/CaptureStopStandIn.h"
#include "native/App/shell/GuardedAudioRestoration.h"
#include "native/App/shell/SessionCaptureStandIn.h"

namespace vantoro::shell {

ShellServices ShellServices::standIns(QuitSignal* quitSignal) {
    return ShellServices{std::make_shared<CaptureStopStandIn>(),
                         std::make_shared<GuardedAudioRestoration>(std::make_shared<LocalAudioGuard>()), nullptr, quitSignal,
                         std::make_shared<SessionCaptureStandIn>(), nullptr};
}

}  // namespace vantoro::shell
