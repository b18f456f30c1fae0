#pragma once

#include <string>

#include "platform/encoding/JsonFields.h"

namespace vantoro {

// Where a journaled effect stands, written as its string.
enum class IntentPhase { prepared, effectUnknown, confirmed, cancelled, reviewedRelinquished, setupNotDispatched };

const char* phaseText(IntentPhase phase);
// Any string but the six exact names is a platform::DecodingError.
IntentPhase phaseFromJson(const platform::JsonFields::Json& json);

// The phase as a field of a record's field list.
struct IntentPhaseCodec {
    static platform::JsonFields::OrderedJson encode(IntentPhase phase) { return phaseText(phase); }
    static IntentPhase decode(const platform::JsonFields::Json& json) { return phaseFromJson(json); }
};

}  // namespace vantoro
