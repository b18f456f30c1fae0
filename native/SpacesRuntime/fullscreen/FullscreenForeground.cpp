#include "native/SpacesRuntime/fullscreen/FullscreenForeground.h"

namespace vantoro {

platform::JsonFields::OrderedJson FullscreenForeground::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["pid"] = pid;
    out["birth"] = birth;
    out["space"] = space;
    return out;
}

FullscreenForeground FullscreenForeground::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return FullscreenForeground{int32(required(json, "pid")), uint64(required(json, "birth")), uint64(required(json, "space"))};
}

}  // namespace vantoro
