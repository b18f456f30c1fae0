#include "platform/mac/OwnApplication.h"

#include <unistd.h>

#include <filesystem>

#include "platform/files/BundleInfo.h"
#include "platform/process/LinuxProcessTable.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::OwnApplication {
namespace {

bool admitted(std::string_view operation) {
    const auto call = sim::SimulatedOperation::call(operation);
    return call && !sim::SimulatedOperation::failed(*call);
}

sim::ActivationPolicy simulated(ActivationPolicy policy) {
    switch (policy) {
        case ActivationPolicy::regular: return sim::ActivationPolicy::regular;
        case ActivationPolicy::accessory: return sim::ActivationPolicy::accessory;
        case ActivationPolicy::prohibited: return sim::ActivationPolicy::prohibited;
    }
    return sim::ActivationPolicy::prohibited;
}

}  // namespace

bool launch(ActivationPolicy policy) {
    if (!admitted("ownApplicationLaunch")) return false;
    const auto self = LinuxProcessTable().info(::getpid());
    if (!self) return false;
    const auto bundle = BundleInfo::main();
    std::error_code error;
    sim::RunningApp app;
    app.pid = static_cast<int32_t>(::getpid());
    app.birth = self->birth;
    app.bundleIdentifier = bundle ? bundle->identifier : "";
    app.name = "Vantoro";
    app.executablePath = std::filesystem::read_symlink("/proc/self/exe", error).string();
    app.activationPolicy = simulated(policy);
    try {
        sim::SimulatedMac::open().transact([&](sim::SimState& state) { state.addRealProcessApp(app); });
        return true;
    } catch (const sim::SimError&) {
        return false;
    }
}

bool activateIgnoringOtherApps() {
    if (!admitted("ownApplicationActivate")) return false;
    const auto pid = static_cast<int32_t>(::getpid());
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) {
            const auto* app = state.app(pid);
            if (!app || !app->realProcess) return false;
            state.activateApp(pid);
            return true;
        });
    } catch (const sim::SimError&) {
        return false;
    }
}

}  // namespace vantoro::platform::OwnApplication
