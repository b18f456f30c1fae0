#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro::SelfRepair {

// The physical display mode a held run recorded before it adapted the
// display, which the launch puts back.
struct OriginalDisplay {
    uint32_t physical = 0;
    // The display's UUID text as the run recorded it; absent when it recorded none.
    std::optional<std::string> physicalUUID;
    int64_t width = 0;
    int64_t height = 0;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;

    bool operator==(const OriginalDisplay&) const = default;
};

}  // namespace vantoro::SelfRepair
