#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/types/Rect.h"

namespace vantoro::sim {

// The window server's animation into or out of native full screen: this many
// frames, this far apart.
inline constexpr int kFullScreenSteps = 3;
inline constexpr int64_t kFullScreenStepMilliseconds = 100;

// One frame of a window's animation into or out of native full screen: from
// wall-clock millisecond `at` on, the window has `frame`, sits on `space` and
// reads `fullscreen`.
struct FullScreenStep {
    int64_t at = 0;
    platform::Rect frame;
    uint64_t space = 0;
    bool fullscreen = false;

    bool operator==(const FullScreenStep&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FullScreenStep, at, frame, space, fullscreen)

// A window in native full screen, or on its way into or out of it: the Space
// of its own the window server made for it, the desktop and frame it came
// from (where leaving puts it back), and the steps of the animation still to
// come, earliest first. The record ends once the window is back on its desktop.
struct NativeFullScreen {
    uint32_t window = 0;
    uint64_t space = 0;
    uint64_t returnSpace = 0;
    platform::Rect returnFrame;
    std::vector<FullScreenStep> steps;
    // The steps come one per read of the window's "AXFullScreen" instead of
    // at their times.
    bool byReads = false;

    bool operator==(const NativeFullScreen&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NativeFullScreen, window, space, returnSpace, returnFrame, steps, byReads)

}  // namespace vantoro::sim
