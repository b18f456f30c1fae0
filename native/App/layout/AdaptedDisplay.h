#pragma once

#include "native/App/canvas/DisplayRoute.h"

namespace vantoro {

// The display a capture shows after an adaptation, with its scale (1 or 2).
using AdaptedDisplay = DisplayRoute;

}  // namespace vantoro
