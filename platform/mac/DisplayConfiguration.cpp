#include "platform/mac/DisplayConfiguration.h"

#include <unistd.h>

#include <exception>
#include <utility>

#include "platform/process/LinuxProcessTable.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform {
namespace {

DisplayError faultCode(const sim::FaultRule& rule) {
    return static_cast<DisplayError>(rule.errorCode(static_cast<int64_t>(DisplayError::failure)));
}

}  // namespace

DisplayError DisplayConfiguration::begin() {
    if (open_) return DisplayError::illegalArgument;
    try {
        const auto fault = sim::SimulatedMac::open().consumeFault("beginDisplayConfiguration");
        if (fault && fault->effect == sim::FaultEffect::fail) return faultCode(*fault);
    } catch (const std::exception&) {
        return DisplayError::failure;
    }
    open_ = true;
    changes_.clear();
    return DisplayError::success;
}

DisplayError DisplayConfiguration::configure(std::string_view operation, DisplayChange change) {
    if (!open_) return DisplayError::illegalArgument;
    try {
        const sim::SimCall call = sim::SimulatedMac::open().call(operation);
        if (call.fault && call.fault->effect == sim::FaultEffect::fail) return faultCode(*call.fault);
        if (!call.state->display(change.display)) return DisplayError::illegalArgument;
    } catch (const std::exception&) {
        return DisplayError::failure;
    }
    changes_.push_back(std::move(change));
    return DisplayError::success;
}

DisplayError DisplayConfiguration::configureMirror(uint32_t display, uint32_t master) {
    DisplayChange change;
    change.display = display;
    change.mirrorOf = master;
    return configure("configureDisplayMirror", std::move(change));
}

DisplayError DisplayConfiguration::configureOrigin(uint32_t display, int32_t x, int32_t y) {
    DisplayChange change;
    change.display = display;
    change.origin = std::pair(x, y);
    return configure("configureDisplayOrigin", std::move(change));
}

DisplayError DisplayConfiguration::configureMode(uint32_t display, const DisplayMode& mode) {
    DisplayChange change;
    change.display = display;
    change.mode = mode;
    return configure("configureDisplayMode", std::move(change));
}

DisplayError DisplayConfiguration::complete(DisplayConfigureOption option) {
    if (!open_) return DisplayError::illegalArgument;
    open_ = false;
    try {
        const auto mac = sim::SimulatedMac::open();
        const auto fault = mac.consumeFault("completeDisplayConfiguration");
        if (fault && fault->effect != sim::FaultEffect::mutate) return faultCode(*fault);
        if (option != DisplayConfigureOption::forAppOnly) {
            mac.transact([&](sim::SimState& state) { state.configureDisplays(changes_); });
            return DisplayError::success;
        }
        // Undone by the machine once this process is gone, so it is named by pid and start time.
        const auto pid = static_cast<int32_t>(::getpid());
        const auto self = LinuxProcessTable().info(pid);
        if (!self) return DisplayError::failure;
        mac.transact([&](sim::SimState& state) { state.configureDisplaysForProcess(changes_, pid, self->birth); });
    } catch (const sim::SimError& error) {
        const auto which = error.which();
        const bool refused = which == sim::SimError::Case::invalid || which == sim::SimError::Case::notFound;
        return refused ? DisplayError::illegalArgument : DisplayError::failure;
    } catch (const std::exception&) {
        return DisplayError::failure;
    }
    return DisplayError::success;
}

DisplayError DisplayConfiguration::cancel() {
    if (!open_) return DisplayError::illegalArgument;
    open_ = false;
    changes_.clear();
    return DisplayError::success;
}

}  // namespace vantoro::platform
