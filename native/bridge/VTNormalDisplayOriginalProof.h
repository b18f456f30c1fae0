#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace vantoro {

// Is the physical display back as it was? `current` and `original` are mode
// summaries: exactly the seven keys "modeID", "width", "height", "pixelWidth",
// "pixelHeight" (of a display mode, sizes in points) and "x", "y" (an origin).
// True when the display is online and in no mirror set and every key holds
// equal finite numbers in both, all but "x" and "y" greater than 0.
bool VTNormalDisplayOriginalProof(const std::optional<nlohmann::json>& current,
                                  const std::optional<nlohmann::json>& original, bool online, bool inMirrorSet);

}  // namespace vantoro
