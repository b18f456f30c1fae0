#include "platform/mac/BridgedMoveOperation.h"

#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {

void BridgedMoveOperation::perform() const {
    const auto call = sim::SimulatedOperation::call("bridgedMovePerform");
    if (!call || sim::SimulatedOperation::failed(*call) || sim::SimulatedOperation::returned(*call)) return;
    try {
        sim::SimulatedMac::open().transact([&](sim::SimState& state) {
            if (!state.displayOfSpace(space_)) return;
            for (uint32_t number : windows_) {
                if (state.window(number)) state.moveWindowToSpace(number, space_);
            }
        });
    } catch (const sim::SimError&) {
        // A machine that cannot be changed leaves the windows where they are.
    }
}

}  // namespace vantoro::platform
