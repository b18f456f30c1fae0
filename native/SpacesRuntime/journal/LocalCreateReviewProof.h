#pragma once

#include "native/SpacesRuntime/model/Command.h"
#include "native/SpacesRuntime/ledger/LocalCreateReview.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// The review of a create whose outcome was unknown. Pure: the journal
// recomputes a stored review from its own inputs and requires the same result.
namespace LocalCreateReviewProof {

// Proves that exactly one new ordinary desktop appeared on the create's display
// and every known window is where it was, also on the new desktop, or gone
// from both passes; throws JournalError::invalidProof otherwise.
LocalCreateReview inspect(const Command& command, const Snapshot& before, const RawSpaceObservation& observation,
                          const LocalSpaceAuthority& local);

}  // namespace LocalCreateReviewProof
}  // namespace vantoro
