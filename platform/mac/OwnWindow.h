#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/types/Rect.h"

namespace vantoro::platform {

// A plain window of this process, as the application framework opens it:
// layer 0, on the current Space of one display, and its "can join all
// Spaces" collection behaviour. Each call is one simulated operation
// ("ownWindowOpen", "ownWindowCollection", "ownWindowClose") that a fault
// rule may fail; a window is this process's only while it runs, since the
// window server drops the windows of a process that ended.
namespace OwnWindow {

// The new window's number; nothing when the window server refuses it.
std::optional<uint32_t> open(uint32_t display, const Rect& frame, const std::string& title);
// Whether the behaviour was applied.
bool setCanJoinAllSpaces(uint32_t window, bool joins);
// The behaviour as the framework reports it back; nothing when the window is gone.
std::optional<bool> canJoinAllSpaces(uint32_t window);
// Whether the window was closed (false when it was not there).
bool close(uint32_t window);

}  // namespace OwnWindow
}  // namespace vantoro::platform
