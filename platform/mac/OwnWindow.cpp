#include "platform/mac/OwnWindow.h"

#include <unistd.h>

#include "platform/process/LinuxProcessTable.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::OwnWindow {
namespace {

// The call passed its fault rules (and took its time).
bool admitted(std::string_view operation) {
    const auto call = sim::SimulatedOperation::call(operation);
    return call && !sim::SimulatedOperation::failed(*call);
}

// Runs a change of this process's window; false when the machine refuses it.
template <typename Change>
bool change(uint32_t window, Change&& apply) {
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) {
            const sim::Window* found = state.window(window);
            if (!found || found->ownerPid != static_cast<int32_t>(::getpid())) return false;
            apply(state);
            return true;
        });
    } catch (const sim::SimError&) {
        return false;
    }
}

}  // namespace

std::optional<uint32_t> open(uint32_t display, const Rect& frame, const std::string& title) {
    if (!admitted("ownWindowOpen")) return std::nullopt;
    const auto self = LinuxProcessTable().info(::getpid());
    if (!self) return std::nullopt;
    sim::Window window;
    window.ownerPid = static_cast<int32_t>(::getpid());
    window.ownerBirth = self->birth;
    window.frame = frame;
    window.title = title;
    window.tags = sim::kPlainWindowTags;
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) { return state.addProcessWindow(window, display); });
    } catch (const sim::SimError&) {
        return std::nullopt;
    }
}

bool setCanJoinAllSpaces(uint32_t window, bool joins) {
    if (!admitted("ownWindowCollection")) return false;
    return change(window, [&](sim::SimState& state) { state.setJoinsAllSpaces(window, joins); });
}

std::optional<bool> canJoinAllSpaces(uint32_t window) {
    try {
        const auto state = sim::SimulatedMac::open().readShared();
        const sim::Window* found = state->window(window);
        if (!found || found->ownerPid != static_cast<int32_t>(::getpid())) return std::nullopt;
        return found->joinsAllSpaces;
    } catch (const sim::SimError&) {
        return std::nullopt;
    }
}

bool close(uint32_t window) {
    if (!admitted("ownWindowClose")) return false;
    return change(window, [&](sim::SimState& state) { state.closeWindow(window); });
}

}  // namespace vantoro::platform::OwnWindow
