#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

platform::JsonFields::OrderedJson Space::toJson() const { return platform::JsonRecord::write(*this); }

Space Space::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Space>(json); }

}  // namespace vantoro
