#include "platform/mac/RunningApplication.h"

#include "platform/mac/SimulatedOperation.h"

namespace vantoro::platform {

std::optional<RunningApplication> RunningApplication::withPid(int32_t pid) {
    const auto call = SimulatedOperation::call("runningApplication");
    if (!call || SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = SimulatedOperation::returned(*call)) {
        if (value->is_null()) return std::nullopt;
        return RunningApplication{pid, value->at("activationPolicy").get<ActivationPolicy>()};
    }
    const sim::RunningApp* app = call->state->app(pid);
    if (!app) return std::nullopt;
    return RunningApplication{app->pid, app->activationPolicy};
}

}  // namespace vantoro::platform
