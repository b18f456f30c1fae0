#include "native/SpacesRuntime/model/CompatLease.h"

namespace vantoro {

platform::JsonFields::OrderedJson CompatLease::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["space"] = space;
    out["token"] = token;
    return out;
}

CompatLease CompatLease::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return CompatLease{uint64(required(json, "space")), int32(required(json, "token"))};
}

}  // namespace vantoro
