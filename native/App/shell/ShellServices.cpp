#include "native/App/shell/ShellServices.h"

#include "native/App/shell/AccessSwitchStandIn.h"
#include "native/App/shell/CaptureStopStandIn.h"
#include "native/App/shell/GuardedAudioRestoration.h"

namespace vantoro::shell {

ShellServices ShellServices::standIns(QuitSignal* quitSignal) {
    return ShellServices{std::make_shared<CaptureStopStandIn>(),
                         std::make_shared<GuardedAudioRestoration>(std::make_shared<LocalAudioGuard>()),
                         std::make_shared<AccessSwitchStandIn>(), quitSignal};
}

}  // namespace vantoro::shell
