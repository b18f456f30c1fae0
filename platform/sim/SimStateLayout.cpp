// The window changes that the window layout makes through accessibility
// (minimize, raise, activate) and the local user's drag it must give way to.
#include <algorithm>

#include "platform/sim/SimState.h"

namespace vantoro::sim {

void SimState::setMinimized(uint32_t number, bool minimized) {
    requireWindow(number).minimized = minimized;
    refreshOnScreen();
}

void SimState::raiseWindow(uint32_t number) {
    requireWindow(number);
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.number == number; });
    std::rotate(windows.begin(), found, found + 1);
}

void SimState::activateApp(int32_t pid) {
    requireApp(pid);
    for (auto& app : apps) app.frontmost = app.pid == pid;
}

void SimState::setHidden(int32_t pid, bool hidden) {
    requireApp(pid).hidden = hidden;
    refreshOnScreen();
}

void SimState::setOrderedOut(uint32_t number, bool orderedOut) {
    requireWindow(number).orderedOut = orderedOut;
    refreshOnScreen();
}

void SimState::userDragWindow(uint32_t number, const platform::Rect& frame) {
    moveWindow(number, frame);
    ++localInputEvents;
}

}  // namespace vantoro::sim
