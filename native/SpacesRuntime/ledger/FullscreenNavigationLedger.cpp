#include "native/SpacesRuntime/ledger/FullscreenNavigationLedger.h"

namespace vantoro {

platform::JsonFields::OrderedJson FullscreenNavigationLedger::toJson() const { return platform::JsonRecord::write(*this); }

FullscreenNavigationLedger FullscreenNavigationLedger::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<FullscreenNavigationLedger>(json);
}

}  // namespace vantoro
