#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/sim/SimCall.h"

namespace vantoro::sim {

// How a platform function answered by the simulated Mac makes one call of its
// simulated operation: it counts the call against the fault rules (a
// "mutate" rule changes the machine first), spends the time the machine says
// the operation takes on the platform clock, and raises PlatformException when
// the acting rule is a "fail" rule whose value is "exception".
namespace SimulatedOperation {

// The call as the machine answers it; nothing when the machine cannot be read.
std::optional<sim::SimCall> call(std::string_view operation);

// The acting rule is a "fail" rule.
bool failed(const sim::SimCall& call);
// The value of an acting "return" rule; nullptr when no such rule acts.
const nlohmann::json* returned(const sim::SimCall& call);
// The error code a "fail" rule carries as an integer value, else `fallback`.
int32_t errorCode(const sim::SimCall& call, int32_t fallback);

}  // namespace SimulatedOperation
}  // namespace vantoro::sim
