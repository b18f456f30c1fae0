#include "native/SpacesRuntime/ledger/MoveDispatchTelemetry.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {

const char* MoveDispatchTelemetry::stageText(Stage stage) {
    switch (stage) {
        case Stage::notEntered: return "notEntered";
        case Stage::armed: return "armed";
        case Stage::returned: return "returned";
    }
    return "";
}

MoveDispatchTelemetry::Stage MoveDispatchTelemetry::stageFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    for (Stage stage : {Stage::notEntered, Stage::armed, Stage::returned}) {
        if (text == stageText(stage)) return stage;
    }
    throw platform::DecodingError("Unknown dispatch stage \"" + text + "\".");
}

platform::JsonFields::OrderedJson MoveDispatchTelemetry::toJson() const { return platform::JsonRecord::write(*this); }

MoveDispatchTelemetry MoveDispatchTelemetry::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<MoveDispatchTelemetry>(json);
}

}  // namespace vantoro
