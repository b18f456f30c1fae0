#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sim/DisplayMode.h"
#include "platform/sim/Rect.h"
#include "platform/sim/Space.h"

namespace vantoro::sim {

// One display with its ordered Spaces (as Mission Control lists them) and the
// Space it currently shows.
struct Display {
    uint32_t id = 0;
    // Upper-case 36-character UUID text.
    std::string uuid;
    Rect bounds;
    DisplayMode mode;
    bool isMain = false;
    // The display this one mirrors; absent when it shows its own picture.
    std::optional<uint32_t> mirrorOf;
    std::vector<Space> spaces;
    uint64_t currentSpace = 0;

    bool operator==(const Display&) const = default;

    const Space* space(uint64_t id) const;
};

// An absent `mirrorOf` is left out of the JSON, never written as null.
void to_json(nlohmann::json& json, const Display& display);
void from_json(const nlohmann::json& json, Display& display);

}  // namespace vantoro::sim
