#include "native/SpacesRuntime/MoveDispatchTelemetry.h"

#include "native/SpacesRuntime/DecodingError.h"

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

JsonFields::OrderedJson MoveDispatchTelemetry::toJson() const {
    JsonFields::OrderedJson out;
    out["stage"] = stageText(stage);
    if (result) out["result"] = JsonFields::object(*result);
    return out;
}

MoveDispatchTelemetry MoveDispatchTelemetry::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    MoveDispatchTelemetry out;
    const std::string text = string(required(json, "stage"));
    bool known = false;
    for (Stage stage : {Stage::notEntered, Stage::armed, Stage::returned}) {
        if (text == stageText(stage)) {
            out.stage = stage;
            known = true;
        }
    }
    if (!known) throw DecodingError("Unknown dispatch stage \"" + text + "\".");
    if (const Json* value = optional(json, "result")) out.result = int64Map(*value);
    return out;
}

}  // namespace vantoro
