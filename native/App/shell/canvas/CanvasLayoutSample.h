#pragma once

#include <cstdint>

#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "platform/types/Size.h"

namespace vantoro::shell {

// One layout reading of the canvas monitor, taken before its yield and
// judged after it: the reading, the local-interaction epoch it was taken at
// and the size a compatible canvas must keep at least.
struct CanvasLayoutSample {
    ActiveCanvasLayout layout;
    uint64_t epoch = 0;
    platform::Size reference;
};

}  // namespace vantoro::shell
