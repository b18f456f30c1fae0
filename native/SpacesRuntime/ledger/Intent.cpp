#include "native/SpacesRuntime/ledger/Intent.h"

namespace vantoro {

platform::JsonFields::OrderedJson Intent::toJson() const { return platform::JsonRecord::write(*this); }

Intent Intent::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Intent>(json); }

}  // namespace vantoro
