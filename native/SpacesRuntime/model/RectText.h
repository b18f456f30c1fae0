#pragma once

#include <string>

#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// A rectangle as diagnostics show it, "(x, y, width, height)", each number in
// the shortest form that reads back to the same double ("(0, 0, 1512, 982)",
// "(0.5, -0, inf, nan)"). Every text that shows a rectangle uses it.
std::string rectText(const Rect& rect);

}  // namespace vantoro
