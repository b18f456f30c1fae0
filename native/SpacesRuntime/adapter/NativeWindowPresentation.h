#pragma once

#include <cstdint>

#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// The one Space a window belongs to and the current Space of that Space's display.
struct NativeWindowPresentation {
    Space space;
    uint64_t current = 0;

    // The window's Space is the one its display shows.
    bool selected() const { return space.id == current; }
    bool operator==(const NativeWindowPresentation&) const = default;
};

}  // namespace vantoro
