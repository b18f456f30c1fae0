#include "native/SpacesRuntime/capcut/CapCutRefreshIdentity.h"

namespace vantoro {

platform::JsonFields::OrderedJson CapCutRefreshIdentity::toJson() const { return platform::JsonRecord::write(*this); }

CapCutRefreshIdentity CapCutRefreshIdentity::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<CapCutRefreshIdentity>(json);
}

}  // namespace vantoro
