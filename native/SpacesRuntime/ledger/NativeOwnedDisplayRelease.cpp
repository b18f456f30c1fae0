#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRelease.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeOwnedDisplayRelease::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["physical"] = physical;
    out["retiredSurface"] = retiredSurface;
    out["retiredUUID"] = retiredUUID;
    out["mode"] = mode.toJson();
    out["bounds"] = bounds.toJson();
    out["physicalMain"] = physicalMain;
    out["physicalMirror"] = physicalMirror;
    out["online"] = online;
    return out;
}

NativeOwnedDisplayRelease NativeOwnedDisplayRelease::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeOwnedDisplayRelease out;
    out.physical = uint32(required(json, "physical"));
    out.retiredSurface = uint32(required(json, "retiredSurface"));
    out.retiredUUID = string(required(json, "retiredUUID"));
    out.mode = NativeFullscreenOriginalMode::fromJson(required(json, "mode"));
    out.bounds = Rect::fromJson(required(json, "bounds"));
    out.physicalMain = boolean(required(json, "physicalMain"));
    out.physicalMirror = uint32(required(json, "physicalMirror"));
    for (const auto& element : array(required(json, "online"), "online")) out.online.push_back(uint32(element));
    return out;
}

}  // namespace vantoro
