#pragma once

#include <memory>
#include <optional>

#include "platform/machine/FaultRule.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

// What one call of a simulated operation sees: the fault it must apply, if a
// rule acts on this call, and the machine as it stands after that rule's
// mutation (a "mutate" rule has already been applied). The machine is shared,
// not copied: a call only reads it.
struct SimCall {
    std::optional<FaultRule> fault;
    std::shared_ptr<const SimState> state;
};

}  // namespace vantoro::sim
