#include "native/SpacesRuntime/reviews/NativeClosedFrameReviewRecords.h"

namespace vantoro::NativeClosedFrameReview {

platform::JsonFields::OrderedJson AXRow::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = id;
    out["idStatus"] = idStatus;
    out["role"] = role;
    out["roleStatus"] = roleStatus;
    out["subrole"] = subrole;
    out["subroleStatus"] = subroleStatus;
    out["description"] = description;
    out["descriptionStatus"] = descriptionStatus;
    out["parentRole"] = parentRole;
    out["parentStatus"] = parentStatus;
    return out;
}

AXRow AXRow::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "An accessibility row");
    AXRow out;
    out.id = uint32(required(json, "id"));
    out.idStatus = int32(required(json, "idStatus"));
    out.role = string(required(json, "role"));
    out.roleStatus = int32(required(json, "roleStatus"));
    out.subrole = string(required(json, "subrole"));
    out.subroleStatus = int32(required(json, "subroleStatus"));
    out.description = string(required(json, "description"));
    out.descriptionStatus = int32(required(json, "descriptionStatus"));
    out.parentRole = string(required(json, "parentRole"));
    out.parentStatus = int32(required(json, "parentStatus"));
    return out;
}

platform::JsonFields::OrderedJson Observation::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["bundle"] = bundle;
    out["raw"] = raw.toJson();
    platform::JsonFields::OrderedJson rows = platform::JsonFields::OrderedJson::array();
    for (const auto& row : ax) rows.push_back(row.toJson());
    out["ax"] = std::move(rows);
    out["current"] = current;
    out["frontPID"] = frontPID;
    return out;
}

Observation Observation::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "A closed-frame observation");
    Observation out;
    out.window = Window::fromJson(required(json, "window"));
    out.bundle = string(required(json, "bundle"));
    out.raw = RawSpaceObservation::fromJson(required(json, "raw"));
    for (const auto& row : array(required(json, "ax"), "ax")) out.ax.push_back(AXRow::fromJson(row));
    out.current = uint64(required(json, "current"));
    out.frontPID = int32(required(json, "frontPID"));
    return out;
}

platform::JsonFields::OrderedJson Receipt::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["parentRun"] = parentRun.string();
    out["journalRun"] = journalRun.string();
    out["frameID"] = frameID.string();
    out["sourceLedger"] = platform::JsonFields::base64(sourceLedger);
    out["sourceLedgerSHA256"] = sourceLedgerSHA256;
    out["ownerReceipt"] = platform::JsonFields::base64(ownerReceipt);
    out["ownerReceiptSHA256"] = ownerReceiptSHA256;
    out["reviewerSourceSHA256"] = reviewerSourceSHA256;
    out["osBuild"] = osBuild;
    out["disposition"] = disposition;
    out["historicalReverseOutcome"] = historicalReverseOutcome;
    out["observation"] = observation.toJson();
    out["observationSHA256"] = observationSHA256;
    out["local"] = local.toJson();
    return out;
}

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "A closed-frame review");
    Receipt out;
    out.format = int64(required(json, "format"));
    out.parentRun = uuid(required(json, "parentRun"));
    out.journalRun = uuid(required(json, "journalRun"));
    out.frameID = uuid(required(json, "frameID"));
    out.sourceLedger = bytes(required(json, "sourceLedger"));
    out.sourceLedgerSHA256 = string(required(json, "sourceLedgerSHA256"));
    out.ownerReceipt = bytes(required(json, "ownerReceipt"));
    out.ownerReceiptSHA256 = string(required(json, "ownerReceiptSHA256"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    out.osBuild = string(required(json, "osBuild"));
    out.disposition = string(required(json, "disposition"));
    out.historicalReverseOutcome = string(required(json, "historicalReverseOutcome"));
    out.observation = Observation::fromJson(required(json, "observation"));
    out.observationSHA256 = string(required(json, "observationSHA256"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    return out;
}

}  // namespace vantoro::NativeClosedFrameReview
