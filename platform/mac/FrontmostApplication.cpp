#include "platform/mac/FrontmostApplication.h"

#include <algorithm>

#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {
namespace {

std::optional<FrontmostApplication> fromRule(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    FrontmostApplication front;
    if (value.contains("pid")) front.pid = value["pid"].get<int32_t>();
    if (value.contains("bundleIdentifier")) front.bundleIdentifier = value["bundleIdentifier"].get<std::string>();
    if (value.contains("executablePath")) front.executablePath = value["executablePath"].get<std::string>();
    return front;
}

FrontmostApplication describe(const sim::RunningApp& app) {
    FrontmostApplication front{app.pid, std::nullopt, std::nullopt};
    if (!app.bundleIdentifier.empty()) front.bundleIdentifier = app.bundleIdentifier;
    if (!app.executablePath.empty()) front.executablePath = app.executablePath;
    return front;
}

}  // namespace

std::optional<FrontmostApplication> FrontmostApplication::current() {
    const auto call = sim::SimulatedOperation::call("frontmostApplication");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) return fromRule(*value);
    const auto& apps = call->state->apps;
    if (call->state->screenLocked) {
        const auto loginWindow = std::find_if(apps.begin(), apps.end(),
                                              [](const sim::RunningApp& app) { return app.bundleIdentifier == kLoginWindow; });
        if (loginWindow != apps.end()) return describe(*loginWindow);
        return FrontmostApplication{std::nullopt, std::string(kLoginWindow), std::nullopt};
    }
    const auto front = std::find_if(apps.begin(), apps.end(), [](const sim::RunningApp& app) { return app.frontmost; });
    if (front == apps.end()) return std::nullopt;
    return describe(*front);
}

}  // namespace vantoro::platform
