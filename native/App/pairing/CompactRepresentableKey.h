#pragma once

#include "platform/encoding/P256PublicKey.h"
#include "platform/encoding/P256SigningKey.h"

namespace vantoro::CompactRepresentableKey {

// Whether the point's Y is the smaller of Y and p - Y, so that X alone names
// the point (its compact representation).
bool admitsCompactRepresentation(const platform::P256PublicKey& key);
// A new signing key whose public point admits the compact representation;
// keys are drawn until one does (half of them do). The website still
// receives the full X9.63 point.
platform::P256SigningKey generate();

}  // namespace vantoro::CompactRepresentableKey
