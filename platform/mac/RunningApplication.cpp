#include "platform/mac/RunningApplication.h"

#include "platform/sim/RunningApp.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {

std::optional<RunningApplication> RunningApplication::withPid(int32_t pid) {
    const auto call = sim::SimulatedOperation::call("runningApplication");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        if (value->is_null()) return std::nullopt;
        return RunningApplication{pid, sim::platformPolicy(value->at("activationPolicy").get<sim::ActivationPolicy>())};
    }
    const sim::RunningApp* app = call->state->app(pid);
    if (!app) return std::nullopt;
    return RunningApplication{app->pid, sim::platformPolicy(app->activationPolicy)};
}

}  // namespace vantoro::platform
