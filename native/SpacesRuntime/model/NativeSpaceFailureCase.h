#pragma once

#include <string>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro {

// The case name of `failure` with its payload, e.g.
// "windowIdentity(stage: 3, window: 41, pid: 800)": what a report that wraps
// the failure shows in place of the user's sentence, which names no detail.
std::string caseDescription(const NativeSpaceFailure& failure);

}  // namespace vantoro
