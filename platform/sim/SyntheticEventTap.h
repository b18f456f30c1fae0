#pragma once

#include "platform/types/SyntheticEvent.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

// The HID event tap of the simulated Mac: what a posted event does.
// Every event is logged (HidState); a mouse event moves the pointer to its
// location; a left-button press on an editable element gives that element
// the keyboard focus of its app; a key-down carrying text types it into the
// focused editable element, and a Backspace (key 51) without text deletes
// its last character.
namespace SyntheticEventTap {

void deliver(SimState& state, const platform::SyntheticEvent& event);

}  // namespace SyntheticEventTap
}  // namespace vantoro::sim
