#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewReceipt.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro::NativeOriginalFrameReview {

const char* rawValue(ReviewKind kind) { return kind == ReviewKind::currentOriginal ? "current-original" : "current-owner-frame"; }

ReviewKind reviewKindFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    if (text == rawValue(ReviewKind::currentOriginal)) return ReviewKind::currentOriginal;
    if (text == rawValue(ReviewKind::currentOwnerFrame)) return ReviewKind::currentOwnerFrame;
    throw platform::DecodingError("An original-frame review kind is not known.");
}

platform::JsonFields::OrderedJson Receipt::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["parentRun"] = parentRun.string();
    out["journalRun"] = journalRun.string();
    out["frameID"] = frameID.string();
    out["sourceLedger"] = platform::JsonFields::base64(sourceLedger);
    out["sourceLedgerSHA256"] = sourceLedgerSHA256;
    out["originalSourceManifest"] = platform::JsonFields::base64(originalSourceManifest);
    out["originalSourceSHA256"] = originalSourceSHA256;
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    out["osBuild"] = osBuild;
    out["historicalOutcome"] = historicalOutcome;
    out["remainingFrameAuthority"] = remainingFrameAuthority;
    out["observation"] = observation.toJson();
    out["observationSHA256"] = observationSHA256;
    out["current"] = current;
    out["observedFrame"] = observedFrame.toJson();
    out["local"] = local.toJson();
    platform::JsonFields::putOptional(out, "reviewKind", reviewKind, [](ReviewKind kind) { return rawValue(kind); });
    return out;
}

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "An original-frame review");
    Receipt out;
    out.format = int64(required(json, "format"));
    out.parentRun = uuid(required(json, "parentRun"));
    out.journalRun = uuid(required(json, "journalRun"));
    out.frameID = uuid(required(json, "frameID"));
    out.sourceLedger = bytes(required(json, "sourceLedger"));
    out.sourceLedgerSHA256 = string(required(json, "sourceLedgerSHA256"));
    out.originalSourceManifest = bytes(required(json, "originalSourceManifest"));
    out.originalSourceSHA256 = string(required(json, "originalSourceSHA256"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    out.osBuild = string(required(json, "osBuild"));
    out.historicalOutcome = string(required(json, "historicalOutcome"));
    out.remainingFrameAuthority = string(required(json, "remainingFrameAuthority"));
    out.observation = Snapshot::fromJson(required(json, "observation"));
    out.observationSHA256 = string(required(json, "observationSHA256"));
    out.current = uint64(required(json, "current"));
    out.observedFrame = FrameBox::fromJson(required(json, "observedFrame"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    if (const auto* kind = optional(json, "reviewKind")) out.reviewKind = reviewKindFromJson(*kind);
    return out;
}

}  // namespace vantoro::NativeOriginalFrameReview
