#include "native/SpacesRuntime/CompatLease.h"

namespace vantoro {

JsonFields::OrderedJson CompatLease::toJson() const {
    JsonFields::OrderedJson out;
    out["space"] = space;
    out["token"] = token;
    return out;
}

CompatLease CompatLease::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return CompatLease{uint64(required(json, "space")), int32(required(json, "token"))};
}

}  // namespace vantoro
