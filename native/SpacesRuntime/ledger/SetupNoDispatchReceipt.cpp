#include "native/SpacesRuntime/ledger/SetupNoDispatchReceipt.h"

#include "platform/encoding/Sha256.h"

namespace vantoro {

std::string SetupNoDispatchReceipt::digest(const std::string& bytes) { return platform::Sha256::hex(bytes); }

platform::JsonFields::OrderedJson SetupNoDispatchReceipt::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["proofVersion"] = proofVersion;
    out["previousPhase"] = phaseText(previousPhase);
    out["sourceJournal"] = platform::JsonFields::base64(sourceJournal);
    out["sourceJournalSHA256"] = sourceJournalSHA256;
    if (legacy) out["legacy"] = legacy->toJson();
    out["observation"] = observation.toJson();
    out["sourceFrame"] = sourceFrame.toJson();
    out["targetCompatibility"] = targetCompatibility;
    out["authority"] = authority.toJson();
    out["missingHistoricalWindows"] = Window::listJson(missingHistoricalWindows);
    return out;
}

SetupNoDispatchReceipt SetupNoDispatchReceipt::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    SetupNoDispatchReceipt out;
    out.proofVersion = int64(required(json, "proofVersion"));
    out.previousPhase = phaseFromJson(required(json, "previousPhase"));
    out.sourceJournal = bytes(required(json, "sourceJournal"));
    out.sourceJournalSHA256 = string(required(json, "sourceJournalSHA256"));
    if (const Json* value = optional(json, "legacy")) out.legacy = ReviewedLegacyBridge::fromJson(*value);
    out.observation = RawSpaceObservation::fromJson(required(json, "observation"));
    out.sourceFrame = FrameBox::fromJson(required(json, "sourceFrame"));
    out.targetCompatibility = int32(required(json, "targetCompatibility"));
    out.authority = Authority::fromJson(required(json, "authority"));
    out.missingHistoricalWindows = Window::listFromJson(required(json, "missingHistoricalWindows"));
    return out;
}

}  // namespace vantoro
