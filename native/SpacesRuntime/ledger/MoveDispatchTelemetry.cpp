#include "native/SpacesRuntime/ledger/MoveDispatchTelemetry.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {
namespace {

const char* stageText(MoveDispatchTelemetry::Stage stage) {
    switch (stage) {
        case MoveDispatchTelemetry::Stage::notEntered: return "notEntered";
        case MoveDispatchTelemetry::Stage::armed: return "armed";
        case MoveDispatchTelemetry::Stage::returned: return "returned";
    }
    return "";
}

}  // namespace

platform::JsonFields::OrderedJson MoveDispatchTelemetry::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["stage"] = stageText(stage);
    if (result) out["result"] = platform::JsonFields::object(*result);
    return out;
}

MoveDispatchTelemetry MoveDispatchTelemetry::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    MoveDispatchTelemetry out;
    const std::string text = string(required(json, "stage"));
    bool known = false;
    for (Stage stage : {Stage::notEntered, Stage::armed, Stage::returned}) {
        if (text == stageText(stage)) {
            out.stage = stage;
            known = true;
        }
    }
    if (!known) throw platform::DecodingError("Unknown dispatch stage \"" + text + "\".");
    if (const Json* value = optional(json, "result")) out.result = int64Map(*value);
    return out;
}

}  // namespace vantoro
