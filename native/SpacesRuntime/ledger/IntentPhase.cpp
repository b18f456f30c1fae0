#include "native/SpacesRuntime/ledger/IntentPhase.h"

#include <array>

#include "platform/encoding/DecodingError.h"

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

IntentPhase phaseFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    for (IntentPhase phase : kPhases) {
        if (text == phaseText(phase)) return phase;
    }
    throw platform::DecodingError("Unknown phase \"" + text + "\".");
}

}  // namespace vantoro
