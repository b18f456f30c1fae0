#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/Authority.h"
#include "native/SpacesRuntime/FrameBox.h"
#include "native/SpacesRuntime/IntentPhase.h"
#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/RawSpaceObservation.h"
#include "native/SpacesRuntime/ReviewedLegacyBridge.h"
#include "native/SpacesRuntime/Window.h"

namespace vantoro {

struct Intent;

// Proof, stored in the intent, that a move marked effectUnknown was refused by
// the bridge before dispatch and left everything where the journal says.
struct SetupNoDispatchReceipt {
    int64_t proofVersion = 2;
    IntentPhase previousPhase = IntentPhase::effectUnknown;
    std::string sourceJournal;  // the exact journal bytes, base64 in JSON
    std::string sourceJournalSHA256;
    std::optional<ReviewedLegacyBridge> legacy;
    RawSpaceObservation observation;
    FrameBox sourceFrame;
    int32_t targetCompatibility = 0;
    Authority authority;
    std::vector<Window> missingHistoricalWindows;

    static constexpr size_t kSourceLimit = 200'000;

    // Builds the receipt or throws JournalError::invalidProof (or the error of
    // the observation's validation). Pure: equal inputs give equal receipts.
    static SetupNoDispatchReceipt inspect(const Intent& intent, const RawSpaceObservation& observation, const Rect& frame,
                                          int32_t compatibility, const Authority& authority, const std::string& source,
                                          const std::optional<ReviewedLegacyBridge>& legacy);
    // SHA-256 of `bytes` as 64 lower-case hex digits.
    static std::string digest(const std::string& bytes);

    bool operator==(const SetupNoDispatchReceipt&) const = default;

    JsonFields::OrderedJson toJson() const;
    // Checks only the JSON types; `inspect` judges the content.
    static SetupNoDispatchReceipt fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
