#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "native/SpacesRuntime/adapter/NativeFullscreenPreservationPhase.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// What selecting an existing desktop is asked to do: make `target` the
// current Space of `display` while `valid` holds. `beforePressOrigin` (given
// the origin current Space) and then `beforePress` run just before the one
// press; `diagnose` hears each phase; `retaining` names windows the readings
// keep although they are on no Space.
struct DesktopSelectionRequest {
    uint64_t target = 0;
    uint32_t display = 0;
    std::function<bool()> valid;
    std::function<void()> beforePress;
    std::function<void(uint64_t)> beforePressOrigin;
    std::function<void(NativeFullscreenPreservationPhase)> diagnose;
    std::set<Window> retaining;
    platform::CancellationToken cancellation;
};

}  // namespace vantoro
