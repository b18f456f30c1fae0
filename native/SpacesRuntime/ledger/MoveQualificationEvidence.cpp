#include "native/SpacesRuntime/ledger/MoveQualificationEvidence.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantoro {

platform::JsonFields::OrderedJson MoveQualificationEvidence::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["originalFrame"] = originalFrame.toJson();
    if (acceptedFrame) out["acceptedFrame"] = acceptedFrame->toJson();
    if (nativeResult) out["nativeResult"] = platform::JsonFields::object(*nativeResult);
    if (observation) out["observation"] = observation->toJson();
    return out;
}

MoveQualificationEvidence MoveQualificationEvidence::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    MoveQualificationEvidence out;
    out.originalFrame = FrameBox::fromJson(required(json, "originalFrame"));
    if (const Json* value = optional(json, "acceptedFrame")) out.acceptedFrame = FrameBox::fromJson(*value);
    if (const Json* value = optional(json, "nativeResult")) out.nativeResult = int64Map(*value);
    if (const Json* value = optional(json, "observation")) out.observation = RawSpaceObservation::fromJson(*value);
    return out;
}

bool MoveQualificationEvidence::admissibleResult(const BridgeMoveResult& result) {
    static constexpr std::array<std::string_view, 8> keys = {"attempted",   "clean",           "tagError", "moveError",
                                                             "tagObserved", "cleanupObserved", "token",    "bridgeVersion"};
    if (result.size() > keys.size()) return false;
    for (const auto& [key, value] : result) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
    }
    return true;
}

}  // namespace vantoro
