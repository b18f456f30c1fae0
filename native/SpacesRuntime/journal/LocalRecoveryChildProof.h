#pragma once

#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// Read-only proofs about the runs a local recovery has already touched.
namespace LocalRecoveryChildProof {

// What a fresh two-pass observation says about exactly the Spaces and windows
// of `before`: `before`'s Spaces (in its order) and the observed membership of
// its windows. Throws JournalError::invalidProof when a Space of `before` is
// missing or changed, or one of its windows is absent under its exact identity.
Snapshot historicalReadback(const Snapshot& before, const RawSpaceObservation& observation);

}  // namespace LocalRecoveryChildProof
}  // namespace vantoro
