#pragma once

#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/ledger/SetupNoDispatchReceipt.h"

namespace vantoro::SetupNoDispatchInspection {

// Builds the receipt or throws JournalError::invalidProof (or the error of
// the observation's validation). Pure: equal inputs give equal receipts.
SetupNoDispatchReceipt inspect(const Intent& intent, const RawSpaceObservation& observation, const Rect& frame,
                               int32_t compatibility, const Authority& authority, const std::string& source,
                               const std::optional<ReviewedLegacyBridge>& legacy);

}  // namespace vantoro::SetupNoDispatchInspection
