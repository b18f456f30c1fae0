#include "native/SpacesRuntime/model/CompatLease.h"

namespace vantoro {

platform::JsonFields::OrderedJson CompatLease::toJson() const { return platform::JsonRecord::write(*this); }

CompatLease CompatLease::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<CompatLease>(json); }

}  // namespace vantoro
