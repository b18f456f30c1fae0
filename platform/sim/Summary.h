#pragma once

#include <string>

#include "platform/sim/SimState.h"

namespace vantoro::sim {

// A few lines for people: the build, permissions, each display with its
// Spaces, the running apps, the windows front to back and the fault rules.
std::string summary(const SimState& state);

}  // namespace vantoro::sim
