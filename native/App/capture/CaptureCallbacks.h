#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vantoro {

// The capture controller's outward callbacks, all empty until their owner
// sets them: `activeFailure` by each start (the caller's callback, else
// `failure`); `canEncodeVideo` by CaptureMediaOutputs::connect; the display
// and layout ones, `returnToOwnerSpace` and `parkEnded` by the shell's
// `HelperEvents` at launch (through `ControllerSessionCapture`); `failure`
// and `cleanupNotice` by a caller that wants them (the application sets
// neither). Called on the main thread, except `canEncodeVideo`, which the
// video queue asks before each frame it submits.
struct CaptureCallbacks {
    std::function<void(const std::string& text)> failure;
    std::function<void(const std::string& text)> activeFailure;
    std::function<void(const std::string& text)> cleanupNotice;
    std::function<void(uint32_t display)> displayChanged;
    std::function<void()> layoutChanged;
    std::function<void()> layoutWillChange;
    std::function<bool(int64_t pending)> canEncodeVideo;
    std::function<bool()> returnToOwnerSpace;
    std::function<void()> parkEnded;
};

}  // namespace vantoro
