#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types/DisplayMode.h"
#include "platform/types/Rect.h"
#include "platform/mac/DisplayList.h"

namespace vantoro::platform {

// Display bounds in the global display space, in points.
using DisplayRect = Rect;

// The display services of the window server: the online displays, their
// bounds, modes, mirroring and identity. Answered by the simulated Mac; each
// function is one call of the simulated operation named beside it, so a fault
// rule can make it fail (the failed answer given below) or answer a value of
// its own ("return": the JSON form of the answer). None of them throws.
namespace DisplayServices {

// "onlineDisplayList": the online displays, mirrors included, in the window
// server's order. Up to `capacity` ids and their count; with capacity 0 only
// the count of all. A failure carries its error code.
DisplayList onlineDisplayList(uint32_t capacity);
// "mainDisplay": the display with the menu bar, at the origin; 0 on failure.
uint32_t mainDisplayID();
// "displayBounds": nothing for a display that is not online.
std::optional<DisplayRect> bounds(uint32_t display);
// "displayMode": the current mode; nothing for a display that is not online.
std::optional<DisplayMode> currentMode(uint32_t display);
// "displayModes": every mode the display offers. A scale-1 mode of the same
// point size as a larger mode is a duplicate low-resolution mode, listed only
// when asked for.
std::vector<DisplayMode> allModes(uint32_t display, bool includeDuplicateLowResolution);
// "displayMirrorsDisplay": the display this one mirrors, 0 when none.
uint32_t mirrorsDisplay(uint32_t display);
// "displayIsInMirrorSet": it mirrors a display or a display mirrors it.
bool isInMirrorSet(uint32_t display);
// "displayIsOnline".
bool isOnline(uint32_t display);
// "displayVendorNumber", "displayModelNumber", "displaySerialNumber": 0 when unknown.
uint32_t vendorNumber(uint32_t display);
uint32_t modelNumber(uint32_t display);
uint32_t serialNumber(uint32_t display);
// "displayUUID": upper-case UUID text.
std::optional<std::string> uuid(uint32_t display);

}  // namespace DisplayServices
}  // namespace vantoro::platform
