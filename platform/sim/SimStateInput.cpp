// The machine's input delivery and front app, beside the rest of SimState.

#include <algorithm>
#include <string>

#include "platform/machine/SimError.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

uint64_t SimState::postInputEvent(int32_t type, int32_t pid, int64_t userData, uint16_t keyCode, uint64_t modifierFlags) {
    // An event type is a bit of a 64-bit event mask; 0 names no event.
    if (type < 1 || type > 63) {
        throw SimError(SimError::Case::invalid, "an input event type is 1 to 63, not " + std::to_string(type));
    }
    if (pid < 1) throw SimError(SimError::Case::invalid, "an input event goes to a pid above 0");
    const uint64_t sequence = nextInputEvent++;
    inputEvents.push_back({sequence, type, pid, userData, keyCode, modifierFlags});
    if (inputEvents.size() > kKeptInputEvents) {
        inputEvents.erase(inputEvents.begin(), inputEvents.end() - static_cast<std::ptrdiff_t>(kKeptInputEvents));
    }
    return sequence;
}

int32_t SimState::frontmostPid() const {
    const auto front = std::find_if(apps.begin(), apps.end(), [](const RunningApp& app) { return app.frontmost; });
    return front == apps.end() ? 0 : front->pid;
}

}  // namespace vantoro::sim
