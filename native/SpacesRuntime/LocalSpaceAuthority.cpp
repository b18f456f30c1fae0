#include "native/SpacesRuntime/LocalSpaceAuthority.h"

namespace vantoro {

JsonFields::OrderedJson LocalSpaceAuthority::toJson() const {
    JsonFields::OrderedJson out;
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    return out;
}

LocalSpaceAuthority LocalSpaceAuthority::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return LocalSpaceAuthority{uint64(required(json, "generation")), uint64(required(json, "inputEpoch"))};
}

}  // namespace vantoro
