#include "native/SpacesRuntime/ledger/DesktopVisitRecord.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {

const char* DesktopVisitRecord::phaseText(Phase phase) { return phase == Phase::unknown ? "unknown" : "confirmed"; }

DesktopVisitRecord::Phase DesktopVisitRecord::phaseFromJson(const platform::JsonFields::Json& json) {
    const std::string phase = platform::JsonFields::string(json);
    if (phase == "unknown") return Phase::unknown;
    if (phase == "confirmed") return Phase::confirmed;
    throw platform::DecodingError("A visit phase is not known.");
}

platform::JsonFields::OrderedJson DesktopVisitRecord::toJson() const { return platform::JsonRecord::write(*this); }

DesktopVisitRecord DesktopVisitRecord::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<DesktopVisitRecord>(json);
}

}  // namespace vantoro
