#pragma once

#include <cstdint>

namespace vantoro {

// The compatibility tag on a Space, read afresh. A Space that does not answer
// cannot be judged: NativeSpaceFailure::unsupported.
int32_t requireSpaceCompatibility(uint64_t space);

}  // namespace vantoro
