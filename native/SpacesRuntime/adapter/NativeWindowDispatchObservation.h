#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Space.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// What the window server says about one window and its display just before a
// dispatch (built only by NativeSpaceAdapter::windowDispatchObservation).
struct NativeWindowDispatchObservation {
    // The window as listed, with an owner whose start identity held during the
    // read; absent unless it is listed exactly once at layer 0.
    std::optional<Window> owner;
    // The Spaces the window belongs to; absent when the window server has no answer.
    std::optional<std::vector<uint64_t>> membership;
    std::vector<Space> spaces;
    // The display's current Space; 0 when unknown.
    uint64_t current = 0;
    FrameBox bounds;
    // The display's current mode id; absent without a mode.
    std::optional<int64_t> mode;
    // The window's bounds in the window list; absent without a single row with bounds.
    std::optional<FrameBox> frame;
};

}  // namespace vantoro
