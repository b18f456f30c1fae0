#pragma once

#include <cstdint>
#include <optional>

#include "platform/types/Point.h"
#include "platform/types/SyntheticEvent.h"

namespace vantoro::input {

// Pinch events: there is no call that makes a magnify gesture, so one is
// made from a plain event's flattened data with a gesture record in place of
// its tail, and kept only when the application framework reads it back as a
// magnify event with the asked phase and magnification.
namespace NativeMagnificationEvent {

// `phase` 1 began, 2 changed, 4 ended, 8 cancelled; `delta` finite, at most
// 0.5 in magnitude, and 0 unless the phase is 2; `location` finite. Nothing
// for any other arguments, or when any step fails or the read-back differs.
std::optional<platform::SyntheticEvent> make(uint32_t phase, double delta, platform::Point location);

}  // namespace NativeMagnificationEvent
}  // namespace vantoro::input
