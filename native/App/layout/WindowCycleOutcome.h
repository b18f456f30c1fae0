#pragma once

#include <string>

namespace vantoro {

// The answer to one window-cycle request of the viewer; its text is the
// status the viewer receives.
enum class WindowCycleOutcome {
    // The window's frame or full-screen state differs from before the step.
    changed,
    // No window to cycle, an unreadable frame, or no two-window layout.
    none,
    // The focused window is not arrangeable, or the step changed nothing.
    fixed,
    // The window belongs to a compatibility app; nothing was done.
    fullscreen,
    // A restore is in flight, the request no longer counts, or a step did not complete.
    busy,
    // The capture's own full-screen source: noted for its exit, not touched.
    source,
};

// "changed", "none", "fixed", "fullscreen", "busy" or "source".
std::string text(WindowCycleOutcome outcome);

}  // namespace vantoro
