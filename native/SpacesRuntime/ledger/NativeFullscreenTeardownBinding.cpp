#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenTeardownBinding::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["adapterID"] = platform::JsonFields::uuidText(adapterID);
    out["source"] = source.toJson();
    out["physical"] = physical;
    out["virtual"] = virtualDisplay;
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    out["frame"] = frame.toJson();
    out["viewport"] = viewport.toJson();
    out["mode"] = mode.toJson();
    out["osBuild"] = osBuild;
    out["sourceSHA256"] = sourceSHA256;
    out["ownedPreimage"] = platform::JsonFields::base64(ownedPreimage);
    platform::JsonFields::putOptional(out, "navigation", navigation, [](const auto& value) { return value.toJson(); });
    return out;
}

NativeFullscreenTeardownBinding NativeFullscreenTeardownBinding::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeFullscreenTeardownBinding out;
    out.adapterID = uuid(required(json, "adapterID"));
    out.source = NativeFullscreenSource::fromJson(required(json, "source"));
    out.physical = uint32(required(json, "physical"));
    out.virtualDisplay = uint32(required(json, "virtual"));
    out.generation = uint64(required(json, "generation"));
    out.inputEpoch = uint64(required(json, "inputEpoch"));
    out.frame = Rect::fromJson(required(json, "frame"));
    out.viewport = Rect::fromJson(required(json, "viewport"));
    out.mode = NativeFullscreenOriginalMode::fromJson(required(json, "mode"));
    out.osBuild = string(required(json, "osBuild"));
    out.sourceSHA256 = string(required(json, "sourceSHA256"));
    out.ownedPreimage = bytes(required(json, "ownedPreimage"));
    if (const Json* value = optional(json, "navigation")) out.navigation = NativeFullscreenCleanupNavigation::fromJson(*value);
    return out;
}

}  // namespace vantoro
