#include "native/SpacesRuntime/Authority.h"

namespace vantoro {

JsonFields::OrderedJson Authority::toJson() const {
    JsonFields::OrderedJson out;
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    out["leaseValid"] = leaseValid;
    return out;
}

Authority Authority::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return Authority{uint64(required(json, "generation")), uint64(required(json, "inputEpoch")),
                     boolean(required(json, "leaseValid"))};
}

}  // namespace vantoro
