#include "native/SpacesRuntime/IntentPhase.h"

#include <array>

#include "native/SpacesRuntime/DecodingError.h"

namespace vantoro {
namespace {

constexpr std::array<IntentPhase, 6> kPhases = {IntentPhase::prepared,  IntentPhase::effectUnknown,
                                                IntentPhase::confirmed, IntentPhase::cancelled,
                                                IntentPhase::reviewedRelinquished, IntentPhase::setupNotDispatched};

}  // namespace

const char* phaseText(IntentPhase phase) {
    switch (phase) {
        case IntentPhase::prepared: return "prepared";
        case IntentPhase::effectUnknown: return "effectUnknown";
        case IntentPhase::confirmed: return "confirmed";
        case IntentPhase::cancelled: return "cancelled";
        case IntentPhase::reviewedRelinquished: return "reviewedRelinquished";
        case IntentPhase::setupNotDispatched: return "setupNotDispatched";
    }
    return "";
}

IntentPhase phaseFromJson(const JsonFields::Json& json) {
    const std::string text = JsonFields::string(json);
    for (IntentPhase phase : kPhases) {
        if (text == phaseText(phase)) return phase;
    }
    throw DecodingError("Unknown phase \"" + text + "\".");
}

}  // namespace vantoro
