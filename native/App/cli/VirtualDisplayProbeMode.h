#pragma once

#include "native/App/cli/ModeContext.h"

namespace vantoro::cli {

// "--probe-virtual": creates a private virtual display of 1280 x 720 at
// scale 1 and checks that the screen-capture framework lists it with a
// capturable size. One JSON line on standard output; 0 when the display was
// created and listed, else 1.
int runVirtualDisplayProbe(ModeContext& context);

}  // namespace vantoro::cli
