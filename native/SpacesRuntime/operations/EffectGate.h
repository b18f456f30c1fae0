#pragma once

#include <functional>

#include "native/SpacesRuntime/model/Authority.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The test a session passes right before each desktop effect, and again after
// every suspension that precedes one. In this order, the first failure
// answering false: the task is not cancelled; the system uptime is strictly
// below `deadline`; the initial authority's lease is valid; one fresh reading
// of `current` has the same generation and input epoch and a valid lease.
// `current` is not called once an earlier test failed. Never throws: each
// operation turns false into its own refusal.
namespace EffectGate {

bool passes(const platform::CancellationToken& cancellation, double deadline, const Authority& initial,
            const std::function<Authority()>& current);

}  // namespace EffectGate
}  // namespace vantoro
