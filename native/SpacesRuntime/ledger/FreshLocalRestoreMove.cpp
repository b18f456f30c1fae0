#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"

namespace vantoro {

platform::JsonFields::OrderedJson FreshLocalRestoreMove::toJson() const { return platform::JsonRecord::write(*this); }

FreshLocalRestoreMove FreshLocalRestoreMove::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<FreshLocalRestoreMove>(json);
}

}  // namespace vantoro
