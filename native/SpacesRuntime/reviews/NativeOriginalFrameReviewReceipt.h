#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeOriginalFrameReview {

// What the original-frame review found the window showing: its original
// frame, or whatever frame its owner gave it.
enum class ReviewKind { currentOriginal, currentOwnerFrame };

// "current-original" or "current-owner-frame".
const char* rawValue(ReviewKind kind);
// Any other text is a platform::DecodingError.
ReviewKind reviewKindFromJson(const platform::JsonFields::Json& json);
using ReviewKindCodec = platform::JsonRecord::Functions<&rawValue, &reviewKindFromJson>;

// "frame-original-observed-review.json": the operator's review that gave up
// the run's authority over one frame intent whose write was never proven.
// Format 1 is a current-original review (no `reviewKind`), format 2 a
// current-owner-frame review.
struct Receipt {
    int64_t format = 1;
    platform::Uuid parentRun;
    platform::Uuid journalRun;
    platform::Uuid frameID;
    std::string sourceLedger;  // raw bytes; base64 in JSON
    std::string sourceLedgerSHA256;
    std::string originalSourceManifest;  // raw bytes; base64 in JSON
    std::string originalSourceSHA256;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    std::string historicalOutcome;
    std::string remainingFrameAuthority;
    Snapshot observation;
    std::string observationSHA256;
    uint64_t current = 0;
    FrameBox observedFrame;
    LocalSpaceAuthority local;
    std::optional<ReviewKind> reviewKind;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("journalRun", self.journalRun);
        visit("frameID", self.frameID);
        visit("sourceLedger", self.sourceLedger, platform::JsonRecord::Bytes{});
        visit("sourceLedgerSHA256", self.sourceLedgerSHA256);
        visit("originalSourceManifest", self.originalSourceManifest, platform::JsonRecord::Bytes{});
        visit("originalSourceSHA256", self.originalSourceSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("historicalOutcome", self.historicalOutcome);
        visit("remainingFrameAuthority", self.remainingFrameAuthority);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("current", self.current);
        visit("observedFrame", self.observedFrame);
        visit("local", self.local);
        visit("reviewKind", self.reviewKind, ReviewKindCodec{});
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeOriginalFrameReview
