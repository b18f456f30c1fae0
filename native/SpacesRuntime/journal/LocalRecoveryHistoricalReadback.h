#pragma once

#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro::LocalRecoveryChildProof {

// What a fresh two-pass observation says about exactly the Spaces and windows
// of `before`: `before`'s Spaces (in its order) and the observed membership of
// its windows. Throws JournalError::invalidProof when a Space of `before` is
// missing or changed, or one of its windows is absent under its exact identity.
// Kept apart from the proofs that open journals, because the journal's own
// re-check of a stored retirement reads through it.
Snapshot historicalReadback(const Snapshot& before, const RawSpaceObservation& observation);

}  // namespace vantoro::LocalRecoveryChildProof
