#include "native/SpacesRuntime/model/Authority.h"

namespace vantoro {

platform::JsonFields::OrderedJson Authority::toJson() const { return platform::JsonRecord::write(*this); }

Authority Authority::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Authority>(json); }

}  // namespace vantoro
