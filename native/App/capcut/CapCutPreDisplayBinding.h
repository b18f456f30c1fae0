#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/types/Rect.h"

namespace vantoro {

// The main display as it stood when a capture took CapCut out of full
// screen before changing any display. A stop may observe that exit again
// only while a fresh reading still equals it.
struct CapCutPreDisplayBinding {
    uint32_t display = 0;
    std::string uuid;
    int32_t mode = 0;
    platform::Rect bounds;
    // The display it mirrors; a binding is only ever read from one that mirrors none.
    uint32_t mirror = 0;

    bool operator==(const CapCutPreDisplayBinding&) const = default;

    // Nothing unless `display` is not 0, is the main display and online, has a
    // UUID, a current mode and bounds of positive size, and mirrors no display.
    static std::optional<CapCutPreDisplayBinding> read(uint32_t display);
};

}  // namespace vantoro
