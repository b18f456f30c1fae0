#pragma once

#include "native/App/cli/ModeContext.h"

namespace vantoro::cli {

// "--probe-adapt": drives the private display adapter through four display
// shapes (landscape, portrait, Retina portrait, phone), checking that the
// main display mirrors the private display at the expected sizes, then that
// closing the adapter gives the main display back. Three JSON lines on
// standard output; 0 when every check held, else 1.
int runAdaptProbe(ModeContext& context);

}  // namespace vantoro::cli
