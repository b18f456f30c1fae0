#include <algorithm>

#include "platform/process/ProcessTable.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {
namespace {

bool ownedByRealProcess(const Window& window) { return window.ownerPid > 0 && window.ownerPid <= platform::kLargestLinuxPid; }

}  // namespace

uint32_t SimState::addProcessWindow(Window window, uint32_t displayId) {
    if (!ownedByRealProcess(window) || window.ownerBirth == 0) {
        throw SimError(SimError::Case::invalid, "a process window needs a real owner and its birth");
    }
    if (!window.frame.isValid()) throw SimError(SimError::Case::invalid, "a frame needs finite numbers and a size of at least 0");
    const Display* shown = display(displayId);
    if (!shown || shown->mirrorOf)
        throw SimError(SimError::Case::notFound, "no display " + std::to_string(displayId) + " showing its own picture");
    window.spaces = {shown->currentSpace};
    window.joinsAllSpaces = false;
    window.tags &= ~kJoinsAllSpacesTag;
    window.number = nextWindowNumber++;
    windows.insert(windows.begin(), std::move(window));
    refreshOnScreen();
    return windows.front().number;
}

void SimState::setJoinsAllSpaces(uint32_t number, bool joins) {
    Window& window = requireWindow(number);
    const Display* shown = window.spaces.empty() ? nullptr : displayOfSpace(*window.spaces.begin());
    if (!shown) throw SimError(SimError::Case::notFound, "no display of window " + std::to_string(number));
    window.joinsAllSpaces = joins;
    if (joins) {
        window.tags |= kJoinsAllSpacesTag;
        window.spaces.clear();
        for (const auto& space : shownSpaces(*shown)) {
            if (space.type == SpaceType::ordinary) window.spaces.insert(space.id);
        }
    } else {
        window.tags &= ~kJoinsAllSpacesTag;
        window.spaces = {shown->currentSpace};
    }
    refreshOnScreen();
}

void SimState::joinNewSpace(uint64_t space) {
    const Display* shown = displayOfSpace(space);
    for (auto& window : windows) {
        if (!window.joinsAllSpaces || window.spaces.empty()) continue;
        if (displayOfSpace(*window.spaces.begin()) == shown) window.spaces.insert(space);
    }
}

void SimState::removeWindowsWithoutOwner(const std::function<bool(int32_t, uint64_t)>& alive) {
    std::erase_if(windows,
                  [&](const Window& window) { return ownedByRealProcess(window) && !alive(window.ownerPid, window.ownerBirth); });
}

bool SimState::hasWindowWithoutOwner(const std::function<bool(int32_t, uint64_t)>& alive) const {
    return std::any_of(windows.begin(), windows.end(), [&](const Window& window) {
        return ownedByRealProcess(window) && !alive(window.ownerPid, window.ownerBirth);
    });
}

}  // namespace vantoro::sim
