#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReviewRecords.h"

namespace vantoro::NativePartialFrameRestoreReview {

platform::JsonFields::OrderedJson Receipt::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["parentRun"] = parentRun.string();
    out["frameID"] = frameID.string();
    out["sourceLedger"] = platform::JsonFields::base64(sourceLedger);
    out["sourceLedgerSHA256"] = sourceLedgerSHA256;
    out["ownerReceipt"] = platform::JsonFields::base64(ownerReceipt);
    out["ownerReceiptSHA256"] = ownerReceiptSHA256;
    out["failedSourceManifest"] = platform::JsonFields::base64(failedSourceManifest);
    out["failedSourceSHA256"] = failedSourceSHA256;
    platform::JsonFields::OrderedJson files = platform::JsonFields::OrderedJson::object();
    for (const auto& [name, bytes] : evidence) files[name] = platform::JsonFields::base64(bytes);
    out["evidence"] = std::move(files);
    out["evidenceSHA256"] = evidenceSHA256;
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    out["osBuild"] = osBuild;
    out["historicalReverseOutcome"] = historicalReverseOutcome;
    out["freshAuthority"] = freshAuthority;
    out["observation"] = observation.toJson();
    out["observationSHA256"] = observationSHA256;
    out["current"] = current;
    out["observedFrame"] = observedFrame.toJson();
    out["targetFrame"] = targetFrame.toJson();
    out["local"] = local.toJson();
    return out;
}

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "A partial-frame review");
    Receipt out;
    out.format = int64(required(json, "format"));
    out.parentRun = uuid(required(json, "parentRun"));
    out.frameID = uuid(required(json, "frameID"));
    out.sourceLedger = bytes(required(json, "sourceLedger"));
    out.sourceLedgerSHA256 = string(required(json, "sourceLedgerSHA256"));
    out.ownerReceipt = bytes(required(json, "ownerReceipt"));
    out.ownerReceiptSHA256 = string(required(json, "ownerReceiptSHA256"));
    out.failedSourceManifest = bytes(required(json, "failedSourceManifest"));
    out.failedSourceSHA256 = string(required(json, "failedSourceSHA256"));
    for (const auto& [name, value] : object(required(json, "evidence"), "evidence").items()) out.evidence[name] = bytes(value);
    out.evidenceSHA256 = string(required(json, "evidenceSHA256"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    out.osBuild = string(required(json, "osBuild"));
    out.historicalReverseOutcome = string(required(json, "historicalReverseOutcome"));
    out.freshAuthority = string(required(json, "freshAuthority"));
    out.observation = Snapshot::fromJson(required(json, "observation"));
    out.observationSHA256 = string(required(json, "observationSHA256"));
    out.current = uint64(required(json, "current"));
    out.observedFrame = FrameBox::fromJson(required(json, "observedFrame"));
    out.targetFrame = FrameBox::fromJson(required(json, "targetFrame"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    return out;
}

}  // namespace vantoro::NativePartialFrameRestoreReview
