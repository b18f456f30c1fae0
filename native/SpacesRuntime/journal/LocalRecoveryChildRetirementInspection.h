#pragma once

#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/ledger/LocalRecoveryChildRetirement.h"

// Builds the retirement of a recovery child run whose one move has an unknown
// effect: whatever its dispatch reached (nothing, armed, or a return that
// proves nothing), the retirement acts on nothing and records "unknown".
namespace vantoro::LocalRecoveryChildRetirementInspection {

// Pure: equal inputs give equal records, so the journal can rebuild a stored
// record from its own inputs. The child journal (`intents`, `frames`, its
// bytes `source`) must hold exactly one unknown move `selected`, with no
// reverse, settlement, review or qualification, and a lease only on the
// move's target Space; the observation must show every other window of the
// move's `before` snapshot on exactly its Spaces then, and the moved window
// still present. JournalError::invalidProof otherwise (or the read-back's error).
LocalRecoveryChildRetirement inspect(const platform::Uuid& selected, const std::vector<Intent>& intents,
                                     const std::vector<FrameIntent>& frames, const std::string& source,
                                     const platform::Uuid& parentRun, const platform::Uuid& parentSelected,
                                     const std::string& parentSourceSHA256, const RawSpaceObservation& observation,
                                     const LocalSpaceAuthority& local);

}  // namespace vantoro::LocalRecoveryChildRetirementInspection
