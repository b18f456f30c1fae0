#pragma once

#include <cstdint>

namespace vantoro {

// What the capture controller may have in progress. Every idle check reads
// them all through `CaptureController::idleIgnoring` and names the ones its
// caller may overlook, so an activity added here is counted by every check
// unless a check says otherwise.
enum class CaptureActivity : uint8_t {
    // A stream runs.
    stream,
    // A stream whose stop is not proven yet is kept for the next stop.
    retainedStream,
    // The private display (its adapter) still exists.
    privateDisplay,
    // The owned display's Spaces session is still open.
    ownedDisplaySession,
    // A local desktop arrangement runs.
    desktopArrangement,
    // A fullscreen source's return captured by a stop is not finished.
    fullscreenReturn,
};

}  // namespace vantoro
