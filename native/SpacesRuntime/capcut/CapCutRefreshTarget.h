#pragma once

#include "native/SpacesRuntime/capcut/CapCutRefreshIdentity.h"
#include "native/SpacesRuntime/capcut/DiagnosticRect.h"

namespace vantoro {

// What a refresh knows of CapCut's window from its detection: the window and
// its full-screen state and frame at that moment. The journal binds a refresh
// to exactly this; the refresh itself adds the window's operations.
struct CapCutRefreshTarget {
    CapCutRefreshIdentity identity;
    bool originalFullscreen = false;
    DiagnosticRect originalFrame;

    bool operator==(const CapCutRefreshTarget&) const = default;
};

}  // namespace vantoro
