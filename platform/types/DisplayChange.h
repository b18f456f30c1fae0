#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/types/DisplayMode.h"

namespace vantoro::platform {

// What one display configuration asks of one display; absent parts stay as they are.
struct DisplayChange {
    uint32_t display = 0;
    // The display to mirror; 0 to mirror nothing.
    std::optional<uint32_t> mirrorOf;
    std::optional<std::pair<int32_t, int32_t>> origin;
    // One of the display's modes, exactly as the display lists it.
    std::optional<DisplayMode> mode;

    bool operator==(const DisplayChange&) const = default;
};

}  // namespace vantoro::platform
