#include "native/SpacesRuntime/capcut/CapCutRefreshEvent.h"

namespace vantoro {

platform::JsonFields::OrderedJson CapCutRefreshEvent::toJson() const { return platform::JsonRecord::write(*this); }

CapCutRefreshEvent CapCutRefreshEvent::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<CapCutRefreshEvent>(json);
}

}  // namespace vantoro
