#pragma once

#include <cstdint>
#include <optional>

#include "native/App/canvas/DisplayRoute.h"

namespace vantoro {

class VTDesktopAdapter;

// The scale of the display's current mode: its pixel width over its point
// width, 1 or 2 within 0.01. Nothing for display 0, a display that is not
// online or has no mode, and any other ratio (a 1.5 mode has no scale).
std::optional<int> currentDisplayScale(uint32_t display);

// The display a capture on `adapter` shows: the first of its virtual display,
// its physical display and the main display whose current scale is 1 or 2.
std::optional<DisplayRoute> currentDesktopRoute(const VTDesktopAdapter& adapter);

}  // namespace vantoro
