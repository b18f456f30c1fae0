#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "native/App/capture/CaptureCanvasRequest.h"
#include "platform/types/Size.h"

namespace vantoro {

// What one capture start keeps for its whole run: the caller's request and
// tests, the generation and input epoch it runs under, and the display it
// captures, which every stage reads here.
struct CaptureStartRun {
    CaptureCanvasRequest canvas;
    std::function<bool()> stillValid;
    std::optional<platform::Size> minimumLogicalSize;
    bool yieldToLocalInput = false;
    // The request's private display, unless an earlier CapCut refresh forbids it.
    bool wantsVirtual = false;
    bool parkAtStart = false;
    int64_t generation = 0;
    uint64_t inputEpoch = 0;
    uint32_t captured = 0;
};

}  // namespace vantoro
