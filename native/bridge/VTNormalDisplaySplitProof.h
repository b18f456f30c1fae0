#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace vantoro {

// Are the physical and the virtual display split apart with the virtual
// display still in the mode recorded in `owned`? True when both ids are
// non-zero and different, both preimages hold two states, the current ones
// are the physical then the virtual display and the owned second one the
// virtual display, neither current display mirrors anything, the physical one
// is main and the virtual one not, and the virtual display's "modeID",
// "modeWidth", "modeHeight", "pixelWidth" and "pixelHeight" are numbers equal
// to the owned ones.
bool VTNormalDisplaySplitProof(const std::optional<nlohmann::json>& current, const std::optional<nlohmann::json>& owned,
                               uint32_t physical, uint32_t virtualDisplay);

}  // namespace vantoro
