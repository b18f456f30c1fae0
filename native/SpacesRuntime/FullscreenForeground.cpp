#include "native/SpacesRuntime/FullscreenForeground.h"

namespace vantoro {

JsonFields::OrderedJson FullscreenForeground::toJson() const {
    JsonFields::OrderedJson out;
    out["pid"] = pid;
    out["birth"] = birth;
    out["space"] = space;
    return out;
}

FullscreenForeground FullscreenForeground::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return FullscreenForeground{int32(required(json, "pid")), uint64(required(json, "birth")), uint64(required(json, "space"))};
}

}  // namespace vantoro
