#include "native/SpacesRuntime/LocalCreateReview.h"

namespace vantoro {

JsonFields::OrderedJson LocalCreateReview::toJson() const {
    JsonFields::OrderedJson out;
    out["space"] = space;
    out["observation"] = observation.toJson();
    out["localAuthority"] = localAuthority.toJson();
    out["trackedWindows"] = trackedWindows;
    out["unboundSurfaces"] = unboundSurfaces;
    out["missingWindows"] = Window::listJson(missingWindows);
    return out;
}

LocalCreateReview LocalCreateReview::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    LocalCreateReview out;
    out.space = uint64(required(json, "space"));
    out.observation = RawSpaceObservation::fromJson(required(json, "observation"));
    out.localAuthority = LocalSpaceAuthority::fromJson(required(json, "localAuthority"));
    out.trackedWindows = int64(required(json, "trackedWindows"));
    out.unboundSurfaces = int64(required(json, "unboundSurfaces"));
    out.missingWindows = Window::listFromJson(required(json, "missingWindows"));
    return out;
}

}  // namespace vantoro
