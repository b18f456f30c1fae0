#pragma once

namespace vantoro {

// Where window cycling has put a window: the ring goes from rest to native
// full screen, to the first half of the display's two-window layout, to the
// second half and back.
enum class RingPosition {
    // Not cycled, or back where its cycle began.
    rest,
    // In native full screen, or filling the usable area when full screen was refused.
    fullScreen,
    // The top or left frame of the two-window layout.
    firstHalf,
    // The bottom or right frame.
    secondHalf,
};

}  // namespace vantoro
