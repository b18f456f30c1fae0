#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalSpaceAuthority::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    return out;
}

Authority LocalSpaceAuthority::authorityOf(const std::optional<LocalSpaceAuthority>& local) {
    if (!local) return Authority{0, 0, false};
    return Authority{local->generation, local->inputEpoch, true};
}

LocalSpaceAuthority LocalSpaceAuthority::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return LocalSpaceAuthority{uint64(required(json, "generation")), uint64(required(json, "inputEpoch"))};
}

}  // namespace vantoro
