#pragma once

namespace vantoro::input {

// Where a trackpad scroll gesture stands: none, fingers on the pad (a began
// phase was posted), fingers lifted with momentum possibly to follow, or
// momentum being posted.
enum class ScrollState { idle, touch, awaitingMomentum, momentum };

}  // namespace vantoro::input
