#include "native/SpacesRuntime/session/SessionActivity.h"

#include "native/SpacesRuntime/operations/EffectGate.h"

namespace vantoro {

void SessionActivity::refuseWhileRunning(NativeSpaceFailure::Case refusal) const {
    NativeSpaceFailure::require(!running, refusal);
}

bool SessionActivity::allows(const Authority& initial, const std::function<Authority()>& current,
                             const platform::CancellationToken& cancellation) const {
    return EffectGate::passes(cancellation, deadline, initial, current);
}

}  // namespace vantoro
