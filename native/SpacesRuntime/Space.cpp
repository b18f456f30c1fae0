#include "native/SpacesRuntime/Space.h"

namespace vantoro {

JsonFields::OrderedJson Space::toJson() const {
    JsonFields::OrderedJson out;
    out["id"] = id;
    out["display"] = display;
    out["ordinary"] = ordinary;
    return out;
}

Space Space::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return Space{uint64(required(json, "id")), uint32(required(json, "display")), boolean(required(json, "ordinary"))};
}

}  // namespace vantoro
