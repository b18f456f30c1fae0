#pragma once

#include <cstdint>
#include <memory>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenReturnPlan.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

class NativeSpacesSession;

// A fullscreen source's way back, captured at stop while the displays still
// mirror and kept, across held cleanups, until the return is proven or
// permitted to be dropped.
struct PendingFullscreenReturn {
    // The Spaces run that journals the return.
    std::shared_ptr<NativeSpacesSession> session;
    NativeFullscreenReturnPlan plan;
    // The display the source comes back to.
    uint32_t physical = 0;
    // The authority the plan was last made under.
    LocalSpaceAuthority local;
};

}  // namespace vantoro
