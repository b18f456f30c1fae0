#pragma once

#include "platform/sim/SimState.h"

namespace vantoro::sim {

// The machine a fresh state directory starts with: a MacBook's built-in
// display of 1512 by 982 points at scale 2 (mode 1 of five) with two ordinary desktops, the
// Finder, the Dock, and Safari and TextEdit with a few windows. Nothing is
// granted yet.
SimState defaultMac();

}  // namespace vantoro::sim
