#pragma once

#include <string>

#include "native/SpacesRuntime/JsonFields.h"

namespace vantoro {

// Where a journaled effect stands, written as its string.
enum class IntentPhase { prepared, effectUnknown, confirmed, cancelled, reviewedRelinquished, setupNotDispatched };

const char* phaseText(IntentPhase phase);
// Any string but the six exact names is a DecodingError.
IntentPhase phaseFromJson(const JsonFields::Json& json);

}  // namespace vantoro
