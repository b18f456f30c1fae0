#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/types/DisplayMode.h"
#include "platform/types/Rect.h"
#include "platform/machine/Space.h"
#include "platform/machine/VirtualDisplayInfo.h"

namespace vantoro::sim {

// One display with its ordered Spaces (as Mission Control lists them) and the
// Space it currently shows.
struct Display {
    uint32_t id = 0;
    // Upper-case 36-character UUID text.
    std::string uuid;
    std::string name;
    uint32_t vendorID = 0;
    uint32_t productID = 0;
    uint32_t serial = 0;
    // In points; a display that mirrors another has that display's bounds.
    platform::Rect bounds;
    platform::DisplayMode mode;
    // Every mode the display offers; the current mode is one of them.
    std::vector<platform::DisplayMode> modes;
    bool isMain = false;
    // The display this one mirrors; absent when it shows its own picture.
    std::optional<uint32_t> mirrorOf;
    // Present on a private virtual display.
    std::optional<VirtualDisplayInfo> virtualDisplay;
    std::vector<Space> spaces;
    uint64_t currentSpace = 0;

    bool operator==(const Display&) const = default;

    const Space* space(uint64_t id) const;
    const platform::DisplayMode* modeWithID(int32_t modeID) const;
};

// Absent optionals are left out of the JSON, never written as null. A stored
// display without "modes" offers its current mode alone.
void to_json(nlohmann::json& json, const Display& display);
void from_json(const nlohmann::json& json, Display& display);

}  // namespace vantoro::sim
