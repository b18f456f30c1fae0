#include "native/SpacesRuntime/ledger/FullscreenNavigationRecord.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {
const char* FullscreenNavigationRecord::phaseText(Phase phase) { return phase == Phase::unknown ? "unknown" : "confirmed"; }

FullscreenNavigationRecord::Phase FullscreenNavigationRecord::phaseFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    if (text == "unknown") return Phase::unknown;
    if (text == "confirmed") return Phase::confirmed;
    throw platform::DecodingError("A navigation phase is not known.");
}

platform::JsonFields::OrderedJson FullscreenNavigationRecord::toJson() const { return platform::JsonRecord::write(*this); }

FullscreenNavigationRecord FullscreenNavigationRecord::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<FullscreenNavigationRecord>(json);
}

}  // namespace vantoro
