#include "native/SpacesRuntime/capcut/CapCutRefreshRecovery.h"

namespace vantoro {

platform::JsonFields::OrderedJson CapCutRefreshRecovery::toJson() const { return platform::JsonRecord::write(*this); }

CapCutRefreshRecovery CapCutRefreshRecovery::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<CapCutRefreshRecovery>(json);
}

}  // namespace vantoro
