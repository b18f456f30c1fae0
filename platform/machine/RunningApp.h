#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/types/ActivationPolicy.h"

namespace vantoro::sim {

// regular: in the Dock and the app switcher; accessory: may show windows but
// no Dock icon; prohibited: never shows a user interface of its own. Stored
// by name; the faces hand out platform::ActivationPolicy.
enum class ActivationPolicy { regular, accessory, prohibited };

void to_json(nlohmann::json& json, ActivationPolicy policy);
void from_json(const nlohmann::json& json, ActivationPolicy& policy);
// The same policy as the workspace face reports it.
platform::ActivationPolicy platformPolicy(ActivationPolicy policy);

// A running app, which is also a simulated process: `pid` and `birth` (its
// start time in microseconds since 1970) name the process.
struct RunningApp {
    int32_t pid = 0;
    uint64_t birth = 0;
    std::string bundleIdentifier;
    std::string name;
    // As the Mac reports it: "/Applications/Safari.app/Contents/MacOS/Safari".
    std::string executablePath;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool frontmost = false;
    bool hidden = false;
    // A real process of this machine that launched itself as an application
    // (pid and birth from /proc); it is gone once that process has ended.
    bool realProcess = false;

    bool operator==(const RunningApp&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RunningApp, pid, birth, bundleIdentifier, name, executablePath,
                                                activationPolicy, frontmost, hidden, realProcess)

}  // namespace vantoro::sim
