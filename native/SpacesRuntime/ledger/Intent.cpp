#include "native/SpacesRuntime/ledger/Intent.h"

namespace vantoro {

platform::JsonFields::OrderedJson Intent::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = platform::JsonFields::uuidText(id);
    out["command"] = command.toJson();
    out["before"] = before.toJson();
    out["authority"] = authority.toJson();
    if (reverseOf) out["reverseOf"] = platform::JsonFields::uuidText(*reverseOf);
    out["phase"] = phaseText(phase);
    if (after) out["after"] = after->toJson();
    if (compatLease) out["compatLease"] = compatLease->toJson();
    if (relinquished) out["relinquished"] = *relinquished;
    if (setupNoDispatch) out["setupNoDispatch"] = setupNoDispatch->toJson();
    if (moveQualification) out["moveQualification"] = moveQualification->toJson();
    if (localCreateAbandonment) out["localCreateAbandonment"] = localCreateAbandonment->toJson();
    if (localCreateReview) out["localCreateReview"] = localCreateReview->toJson();
    if (prospectiveCreate) out["prospectiveCreate"] = prospectiveCreate->toJson();
    if (localReverseReview) out["localReverseReview"] = localReverseReview->toJson();
    if (moveDispatch) out["moveDispatch"] = moveDispatch->toJson();
    if (localRecoveryRetirement) out["localRecoveryRetirement"] = localRecoveryRetirement->toJson();
    return out;
}

Intent Intent::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    Intent out;
    out.id = uuid(required(json, "id"));
    out.command = Command::fromJson(required(json, "command"));
    out.before = Snapshot::fromJson(required(json, "before"));
    out.authority = Authority::fromJson(required(json, "authority"));
    if (const Json* value = optional(json, "reverseOf")) out.reverseOf = uuid(*value);
    out.phase = phaseFromJson(required(json, "phase"));
    if (const Json* value = optional(json, "after")) out.after = Snapshot::fromJson(*value);
    if (const Json* value = optional(json, "compatLease")) out.compatLease = CompatLease::fromJson(*value);
    if (const Json* value = optional(json, "relinquished")) out.relinquished = boolean(*value);
    if (const Json* value = optional(json, "setupNoDispatch")) out.setupNoDispatch = SetupNoDispatchReceipt::fromJson(*value);
    if (const Json* value = optional(json, "moveQualification")) {
        out.moveQualification = MoveQualificationEvidence::fromJson(*value);
    }
    if (const Json* value = optional(json, "localCreateAbandonment")) {
        out.localCreateAbandonment = LocalCreateAbandonment::fromJson(*value);
    }
    if (const Json* value = optional(json, "localCreateReview")) out.localCreateReview = LocalCreateReview::fromJson(*value);
    if (const Json* value = optional(json, "prospectiveCreate")) {
        out.prospectiveCreate = ProspectiveCreateEvidence::fromJson(*value);
    }
    if (const Json* value = optional(json, "localReverseReview")) {
        out.localReverseReview = LocalUnknownReverseReview::fromJson(*value);
    }
    if (const Json* value = optional(json, "moveDispatch")) out.moveDispatch = MoveDispatchTelemetry::fromJson(*value);
    if (const Json* value = optional(json, "localRecoveryRetirement")) {
        out.localRecoveryRetirement = LocalRecoveryChildRetirement::fromJson(*value);
    }
    return out;
}

}  // namespace vantoro
