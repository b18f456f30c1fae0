#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalSpaceAuthority::toJson() const { return platform::JsonRecord::write(*this); }

Authority LocalSpaceAuthority::authorityOf(const std::optional<LocalSpaceAuthority>& local) {
    if (!local) return Authority{0, 0, false};
    return Authority{local->generation, local->inputEpoch, true};
}

LocalSpaceAuthority LocalSpaceAuthority::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalSpaceAuthority>(json);
}

}  // namespace vantoro
