#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types/SyntheticEvent.h"

namespace vantoro::sim {

// The simulated Mac's flattened form of an input event: the bytes "VTEV", the
// length of the body (32-bit little-endian), the body (the event's fields as
// JSON), then a tail: 24 zero bytes, or instead the event's gesture record
// (GestureRecord). A caller may swap the tail for a gesture record, which is
// how a trackpad gesture is made from a plain event.
namespace EventData {

inline constexpr size_t kTailBytes = 24;

std::vector<uint8_t> flatten(const platform::SyntheticEvent& event);
// Nothing for bytes of any other shape (a tail that is neither, a body that
// does not read).
std::optional<platform::SyntheticEvent> restore(const std::vector<uint8_t>& bytes);

}  // namespace EventData
}  // namespace vantoro::sim
