#pragma once

#include <cstdint>
#include <vector>

#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// A frame target the run's journal still holds for a window, as capture
// diagnostics show it. Not stored.
struct NativeDiagnosticFrameTarget {
    // The journal phase, folded to what the diagnostics tell apart.
    enum class Phase { prepared = 0, effectUnknown = 1, settled = 2 };

    Window window;
    uint64_t space = 0;
    Rect target;  // the frame the intent requested
    Phase phase = Phase::prepared;
    bool restored = false;

    bool operator==(const NativeDiagnosticFrameTarget&) const = default;

    // At most two targets on `space`, newest first: only each window's newest
    // target counts, and only when it is unrestored and on that Space. Space
    // 0 has none. `targets` are in journal order (oldest first).
    static std::vector<NativeDiagnosticFrameTarget> newest(const std::vector<NativeDiagnosticFrameTarget>& targets,
                                                           uint64_t space);
};

}  // namespace vantoro
