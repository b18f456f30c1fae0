#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

platform::JsonFields::OrderedJson Space::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = id;
    out["display"] = display;
    out["ordinary"] = ordinary;
    return out;
}

Space Space::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return Space{uint64(required(json, "id")), uint32(required(json, "display")), boolean(required(json, "ordinary"))};
}

}  // namespace vantoro
