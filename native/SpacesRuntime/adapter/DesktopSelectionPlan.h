#pragma once

#include <cstdint>

#include "native/SpacesRuntime/adapter/DesktopSelectionState.h"

namespace vantoro {

// Which desktop of a display to select: the target's position among all the
// display's Spaces (ordinary or not, in window-server order) and their count.
struct DesktopSelectionPlan {
    uint32_t display = 0;
    uint64_t target = 0;
    int64_t index = 0;
    int64_t spaceCount = 0;

    // JournalError::invalidProof unless the state holds 1 to 128 Spaces with
    // unique non-zero ids and non-zero displays, a compatibility id for
    // exactly those Spaces, and both its current Space and `target` on `display`.
    DesktopSelectionPlan(const DesktopSelectionState& state, uint64_t target, uint32_t display);

    bool operator==(const DesktopSelectionPlan&) const = default;
};

}  // namespace vantoro
