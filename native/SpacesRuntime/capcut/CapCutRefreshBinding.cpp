#include "native/SpacesRuntime/capcut/CapCutRefreshBinding.h"

namespace vantoro {

platform::JsonFields::OrderedJson CapCutRefreshBinding::toJson() const { return platform::JsonRecord::write(*this); }

CapCutRefreshBinding CapCutRefreshBinding::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<CapCutRefreshBinding>(json);
}

}  // namespace vantoro
