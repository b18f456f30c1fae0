#pragma once

#include <cstdint>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeConfirmedFrameReview {

// "frame-confirmed-current-<FRAME>.json": the operator's review that gave up
// the run's authority over the current frame of one confirmed frame intent
// whose window now holds another frame than the one written, on its Space.
struct Receipt {
    int64_t format = 1;
    platform::Uuid parentRun;
    platform::Uuid journalRun;
    platform::Uuid frameID;
    std::string sourceLedger;  // raw bytes; base64 in JSON
    std::string sourceLedgerSHA256;
    std::string reviewerSourceSHA256;
    std::string originalSourceManifest;  // raw bytes; base64 in JSON
    std::string originalSourceSHA256;
    std::string osBuild;
    std::string historicalOutcome;
    std::string disposition;
    Snapshot observation;
    std::string observationSHA256;
    uint64_t current = 0;
    FrameBox observedFrame;
    LocalSpaceAuthority local;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("journalRun", self.journalRun);
        visit("frameID", self.frameID);
        visit("sourceLedger", self.sourceLedger, platform::JsonRecord::Bytes{});
        visit("sourceLedgerSHA256", self.sourceLedgerSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("originalSourceManifest", self.originalSourceManifest, platform::JsonRecord::Bytes{});
        visit("originalSourceSHA256", self.originalSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("historicalOutcome", self.historicalOutcome);
        visit("disposition", self.disposition);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("current", self.current);
        visit("observedFrame", self.observedFrame);
        visit("local", self.local);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeConfirmedFrameReview
