#pragma once

#include <string>

#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// The order-free pinned form of a Snapshot. A snapshot's own encoding cannot
// be hashed: its membership and Space sets are written in iteration order.
// The pin sorts everything it holds, so two snapshots with the same contents
// pin alike in any process. It is the `baselineSHA256` of census and visit
// journals and the `observationSHA256` of the reviews that observe Spaces.
namespace BaselinePin {

// {"spaces": the Spaces by id (stable), "membership": one {"window",
// "spaces" ascending} per window, by window number, then pid}.
platform::JsonFields::OrderedJson of(const Snapshot& snapshot);
// SHA-256 (64 lower-case hexadecimal digits) of the pin's canonical encoding.
std::string hash(const Snapshot& snapshot);

}  // namespace BaselinePin
}  // namespace vantoro
