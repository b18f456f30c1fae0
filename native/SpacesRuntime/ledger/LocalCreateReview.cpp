#include "native/SpacesRuntime/ledger/LocalCreateReview.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalCreateReview::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["space"] = space;
    out["observation"] = observation.toJson();
    out["localAuthority"] = localAuthority.toJson();
    out["trackedWindows"] = trackedWindows;
    out["unboundSurfaces"] = unboundSurfaces;
    out["missingWindows"] = Window::listJson(missingWindows);
    return out;
}

LocalCreateReview LocalCreateReview::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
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
