#pragma once

#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/ledger/LocalUnknownReverseReview.h"

namespace vantoro::LocalUnknownReverseInspection {

// Pure: equal inputs give equal reviews. Throws JournalError::invalidProof
// for a run that does not qualify, JournalError::bound for too many moves.
LocalUnknownReverseReview inspect(const platform::Uuid& selected, const std::vector<Intent>& intents,
                                  const std::vector<FrameIntent>& frames, const std::string& source,
                                  const RawSpaceObservation& observation, const LocalSpaceAuthority& local);

}  // namespace vantoro::LocalUnknownReverseInspection
