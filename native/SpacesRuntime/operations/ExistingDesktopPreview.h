#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "native/SpacesRuntime/model/Command.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// What the owner chooses from when moving one window to another existing
// desktop: the census of one display, the raw observation behind it and the
// windows the census may act on. The move takes the same value back, so the
// choice is checked against exactly what was shown.
struct ExistingDesktopPreview {
    Snapshot snapshot;
    RawSpaceObservation raw;
    std::set<Window> actionable;
    uint32_t display = 0;

    // The ordinary desktops of the display, in snapshot order.
    std::vector<uint64_t> targets() const;
    // The actionable windows alone on one ordinary desktop of the display,
    // sorted by number, then pid, then process epoch.
    std::vector<Window> windows() const;
    // The move of `window` from its desktop to `target`.
    // NativeSpaceFailure::capacity when two or more actionable windows already
    // have `target` as their only Space (the target is full); otherwise
    // Failure::changed unless the window is one of `windows()`, `target` one
    // of `targets()` and not the window's own desktop.
    Command command(const Window& window, uint64_t target) const;
};

}  // namespace vantoro
