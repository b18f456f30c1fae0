#pragma once

#include <cstdint>
#include <set>

namespace vantoro::input {

// The modifier flags of the keys held down: Command, Shift, Option and Control
// for either of their keys; Caps Lock never counts.
uint64_t heldModifierFlags(const std::set<uint16_t>& keys);

// A key event's flags: the held modifiers, plus the numeric-pad and
// secondary-function bits the system set on the new event; every other bit
// the system set is dropped.
uint64_t keyEventFlags(const std::set<uint16_t>& keys, uint64_t systemFlags);

}  // namespace vantoro::input
