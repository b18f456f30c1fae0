#include "platform/mac/RunningApplication.h"

#include "platform/machine/RunningApp.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {
namespace {

std::optional<std::string> reported(const std::string& value) {
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> optionalText(const nlohmann::json& value, const char* key) {
    if (!value.contains(key)) return std::nullopt;
    return value[key].get<std::string>();
}

RunningApplication described(const sim::RunningApp& app) {
    return RunningApplication{app.pid, sim::platformPolicy(app.activationPolicy), reported(app.bundleIdentifier),
                              reported(app.executablePath), app.hidden};
}

}  // namespace

std::optional<RunningApplication> RunningApplication::withPid(int32_t pid) {
    const auto call = sim::SimulatedOperation::call("runningApplication");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        if (value->is_null()) return std::nullopt;
        return RunningApplication{pid, sim::platformPolicy(value->at("activationPolicy").get<sim::ActivationPolicy>()),
                                  optionalText(*value, "bundleIdentifier"), optionalText(*value, "executablePath"),
                                  value->value("hidden", false)};
    }
    const sim::RunningApp* app = call->state->app(pid);
    if (!app) return std::nullopt;
    return described(*app);
}

std::vector<RunningApplication> RunningApplication::withBundleIdentifier(const std::string& bundleIdentifier) {
    const auto call = sim::SimulatedOperation::call("runningApplicationsWithBundleIdentifier");
    if (!call || sim::SimulatedOperation::failed(*call)) return {};
    std::vector<RunningApplication> found;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        if (!value->is_array()) return {};
        for (const auto& pid : *value) {
            found.push_back({pid.get<int32_t>(), ActivationPolicy::regular, bundleIdentifier, std::nullopt});
        }
        return found;
    }
    for (const auto& app : call->state->apps) {
        if (app.bundleIdentifier == bundleIdentifier) found.push_back(described(app));
    }
    return found;
}

std::vector<RunningApplication> RunningApplication::all() {
    const auto call = sim::SimulatedOperation::call("runningApplications");
    if (!call || sim::SimulatedOperation::failed(*call)) return {};
    std::vector<RunningApplication> found;
    for (const auto& app : call->state->apps) found.push_back(described(app));
    return found;
}

bool RunningApplication::activate() const {
    const auto call = sim::SimulatedOperation::call("activateApplication");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    if (sim::SimulatedOperation::returned(*call)) return true;
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) {
            if (!state.app(pid)) return false;
            state.activateApp(pid);
            return true;
        });
    } catch (const sim::SimError&) {
        return false;
    }
}

}  // namespace vantoro::platform
