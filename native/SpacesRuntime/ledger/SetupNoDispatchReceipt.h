#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/ledger/IntentPhase.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/ledger/ReviewedLegacyBridge.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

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

    // SHA-256 of `bytes` as 64 lower-case hex digits.
    static std::string digest(const std::string& bytes);

    bool operator==(const SetupNoDispatchReceipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("proofVersion", self.proofVersion);
        visit("previousPhase", self.previousPhase, IntentPhaseCodec{});
        visit("sourceJournal", self.sourceJournal, platform::JsonRecord::Bytes{});
        visit("sourceJournalSHA256", self.sourceJournalSHA256);
        visit("legacy", self.legacy);
        visit("observation", self.observation);
        visit("sourceFrame", self.sourceFrame);
        visit("targetCompatibility", self.targetCompatibility);
        visit("authority", self.authority);
        visit("missingHistoricalWindows", self.missingHistoricalWindows, WindowList{});
    }

    platform::JsonFields::OrderedJson toJson() const;
    // Checks only the JSON types; `inspect` judges the content.
    static SetupNoDispatchReceipt fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
