#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace vantoro {

// The display preimage: {"states": [...]} with one twelve-key object per
// online display, the physical display first and the virtual one second:
// "id", "mirror" (the display it mirrors, 0 for none), "main" (1 or 0), "x",
// "y", "width", "height" (bounds in points), "modeWidth", "modeHeight" (the
// current mode in points), "pixelWidth", "pixelHeight", "modeID".
//
// Exactly the physical and the virtual display must be online (only the
// physical one when `virtualDisplay` is 0), each with a current mode and
// finite bounds; nothing otherwise.
std::optional<nlohmann::json> VTNativeDisplayPreimage(uint32_t physical, uint32_t virtualDisplay);

}  // namespace vantoro
