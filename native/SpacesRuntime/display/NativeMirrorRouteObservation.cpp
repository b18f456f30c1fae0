#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeMirrorRouteObservation::toJson() const { return platform::JsonRecord::write(*this); }

NativeMirrorRouteObservation NativeMirrorRouteObservation::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeMirrorRouteObservation>(json);
}

}  // namespace vantoro
