#pragma once

#include <optional>

#include "platform/sim/FaultRule.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

// What one call of a simulated operation sees: the fault it must apply, if a
// rule acts on this call, and the machine as it stands after that rule's
// mutation (a "mutate" rule has already been applied).
struct SimCall {
    std::optional<FaultRule> fault;
    SimState state;
};

}  // namespace vantoro::sim
