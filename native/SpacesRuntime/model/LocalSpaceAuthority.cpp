#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalSpaceAuthority::toJson() const { return platform::JsonRecord::write(*this); }

LocalSpaceAuthority LocalSpaceAuthority::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalSpaceAuthority>(json);
}

}  // namespace vantoro
