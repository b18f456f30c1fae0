#pragma once

#include <cstdint>
#include <vector>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/adapter/NativeWindowDispatchObservation.h"
#include "native/SpacesRuntime/model/Space.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// What a caller read before a dispatch and requires to be still exactly so
// when it dispatches: the window alone on `source`, the display's Spaces,
// current Space, bounds and mode, and the window's frame.
struct NativeWindowDispatchProof {
    Window window;
    uint64_t source = 0;
    std::vector<Space> spaces;
    uint64_t current = 0;
    FrameBox bounds;
    int64_t mode = 0;
    FrameBox frame;

    // Throws windowIdentity(stage 9 to 14) at the first part the observation
    // does not match: owner, membership, Spaces, current Space, display
    // bounds and mode, window frame.
    void validate(const NativeWindowDispatchObservation& observation) const;
};

}  // namespace vantoro
