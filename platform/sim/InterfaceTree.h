#pragma once

#include <cstdint>
#include <optional>

#include "platform/types/Point.h"
#include "platform/machine/InterfaceElement.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

// Where the apps' interface elements are, as hit-testing and the keyboard
// focus see them.
namespace InterfaceTree {

// What lies at a point: the frontmost on-screen window containing it, and
// within it the smallest of its app's elements containing the point (none
// when the point is on the window itself).
struct Hit {
    int32_t pid = 0;
    uint32_t window = 0;
    const InterfaceElement* element = nullptr;
};

std::optional<Hit> at(const SimState& state, platform::Point point);

// The element that has the keyboard focus: the frontmost app's focused
// element, when it still has it.
struct Focus {
    int32_t pid = 0;
    const InterfaceElement* element = nullptr;
};

std::optional<Focus> focused(const SimState& state);

// The app's accessibility record, created when it has none yet.
AppAccessibility& record(SimState& state, int32_t pid);

}  // namespace InterfaceTree
}  // namespace vantoro::sim
