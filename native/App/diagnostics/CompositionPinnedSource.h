#pragma once

#include <cstdint>

namespace vantoro::NativeFullscreenCompositionProbe {

// The one source the composition probe may look at: the CapCut window of one
// recorded incident, named by pid, window number, process birth (start time
// in microseconds) and the fullscreen Space it was on. Compiled in; nothing
// sets it at run time.
struct PinnedSource {
    int32_t pid = 0;
    uint32_t window = 0;
    uint64_t birth = 0;
    uint64_t space = 0;
};

// The pins of this build: a shipped build names no machine's process (pid 0
// never runs an app), a build with its tests names the tests' simulated
// CapCut.
const PinnedSource& pinnedSource();

}  // namespace vantoro::NativeFullscreenCompositionProbe
