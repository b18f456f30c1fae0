#include "platform/mac/BridgedMoveOperation.h"

#include "platform/mac/SimulatedOperation.h"
#include "platform/sim/SimError.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform {

void BridgedMoveOperation::perform() const {
    const auto call = SimulatedOperation::call("bridgedMovePerform");
    if (!call || SimulatedOperation::failed(*call) || SimulatedOperation::returned(*call)) return;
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
