#include "native/SpacesRuntime/model/Authority.h"

namespace vantoro {

platform::JsonFields::OrderedJson Authority::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    out["leaseValid"] = leaseValid;
    return out;
}

Authority Authority::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return Authority{uint64(required(json, "generation")), uint64(required(json, "inputEpoch")),
                     boolean(required(json, "leaseValid"))};
}

}  // namespace vantoro
