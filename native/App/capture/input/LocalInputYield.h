#pragma once

#include <array>
#include <cstdint>

#include "platform/types/InputEvent.h"

namespace vantoro {

// What local input makes a capture start give way to the owner: any click or
// drag, a key pressed with control, option, command or function, and the
// keys that move focus or pages. Typing alone (a letter, a digit, Return,
// Space, Delete) and scrolling do not.
struct LocalInputYield {
    LocalInputYield() = delete;

    // Escape, Tab, the four arrows, Home, End, Page Up, Page Down, F1 to F12.
    static constexpr std::array<uint16_t, 22> navigationKeys{53,  48, 123, 124, 125, 126, 115, 119, 116, 121, 122,
                                                             120, 99, 118, 96,  97,  98,  100, 101, 109, 103, 111};
    // Control, option, command and function.
    static constexpr uint64_t modifierMask = 0x9C0000;
    static constexpr int32_t keyDown = 10;
    static constexpr int32_t scrollWheel = 22;

    // Whether `event` (one the start's monitors watch) is the owner taking
    // the Mac back.
    static bool isInteraction(const platform::InputEvent& event);
};

}  // namespace vantoro
