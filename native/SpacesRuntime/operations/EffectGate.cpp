#include "native/SpacesRuntime/operations/EffectGate.h"

#include "platform/tasks/Clock.h"

namespace vantoro::EffectGate {

bool passes(const platform::CancellationToken& cancellation, double deadline, const Authority& initial,
            const std::function<Authority()>& current) {
    if (cancellation.isCancelled()) return false;
    if (!(platform::Clock::current().uptimeSeconds() < deadline)) return false;
    if (!initial.leaseValid) return false;
    const Authority now = current();
    return now.generation == initial.generation && now.inputEpoch == initial.inputEpoch && now.leaseValid;
}

}  // namespace vantoro::EffectGate
