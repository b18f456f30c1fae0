#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalSpaceAuthority::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    return out;
}

LocalSpaceAuthority LocalSpaceAuthority::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return LocalSpaceAuthority{uint64(required(json, "generation")), uint64(required(json, "inputEpoch"))};
}

}  // namespace vantoro
