#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"

namespace vantoro {

platform::JsonFields::OrderedJson DesktopVisitLedger::toJson() const { return platform::JsonRecord::write(*this); }

DesktopVisitLedger DesktopVisitLedger::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "The visit ledger");
    return platform::JsonRecord::read<DesktopVisitLedger>(json);
}

}  // namespace vantoro
