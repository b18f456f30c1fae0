#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"

#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"

namespace vantoro {

uint32_t NativeMirrorRouteReadback::resolvedDisplay(std::optional<uint32_t> retaining) const {
    return NativeMirrorDisplayRoute::resolve(physical, virtualDisplay, captured, first, second, retaining);
}

platform::JsonFields::OrderedJson NativeMirrorRouteReadback::toJson() const { return platform::JsonRecord::write(*this); }

NativeMirrorRouteReadback NativeMirrorRouteReadback::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeMirrorRouteReadback>(json);
}

}  // namespace vantoro
