#include "native/SpacesRuntime/ledger/LocalRecoveryChildRetirement.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalRecoveryChildRetirement::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["version"] = version;
    out["selected"] = platform::JsonFields::uuidText(selected);
    out["parentRun"] = platform::JsonFields::uuidText(parentRun);
    out["parentSelected"] = platform::JsonFields::uuidText(parentSelected);
    out["parentSourceSHA256"] = parentSourceSHA256;
    out["sourceJournal"] = platform::JsonFields::base64(sourceJournal);
    out["sourceSHA256"] = sourceSHA256;
    out["observation"] = observation.toJson();
    out["local"] = local.toJson();
    out["historicalOutcome"] = historicalOutcome;
    return out;
}

LocalRecoveryChildRetirement LocalRecoveryChildRetirement::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    LocalRecoveryChildRetirement out;
    out.version = int64(required(json, "version"));
    out.selected = uuid(required(json, "selected"));
    out.parentRun = uuid(required(json, "parentRun"));
    out.parentSelected = uuid(required(json, "parentSelected"));
    out.parentSourceSHA256 = string(required(json, "parentSourceSHA256"));
    out.sourceJournal = bytes(required(json, "sourceJournal"));
    out.sourceSHA256 = string(required(json, "sourceSHA256"));
    out.observation = RawSpaceObservation::fromJson(required(json, "observation"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    out.historicalOutcome = string(required(json, "historicalOutcome"));
    return out;
}

}  // namespace vantoro
