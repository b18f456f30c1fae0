#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"

#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"

namespace vantoro {

uint32_t NativeMirrorRouteReadback::resolvedDisplay(std::optional<uint32_t> retaining) const {
    return NativeMirrorDisplayRoute::resolve(physical, virtualDisplay, captured, first, second, retaining);
}

platform::JsonFields::OrderedJson NativeMirrorRouteReadback::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["physical"] = physical;
    out["virtual"] = virtualDisplay;
    out["captured"] = captured;
    out["first"] = first.toJson();
    out["second"] = second.toJson();
    return out;
}

NativeMirrorRouteReadback NativeMirrorRouteReadback::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeMirrorRouteReadback out;
    out.physical = uint32(required(json, "physical"));
    out.virtualDisplay = uint32(required(json, "virtual"));
    out.captured = uint32(required(json, "captured"));
    out.first = NativeMirrorRouteObservation::fromJson(required(json, "first"));
    out.second = NativeMirrorRouteObservation::fromJson(required(json, "second"));
    return out;
}

}  // namespace vantoro
