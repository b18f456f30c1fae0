#pragma once

#include <cstdint>

namespace vantoro::platform {

// Where a keyboard event takes its modifier state from.
enum class EventSourceState : int32_t { privateState = -1, combinedSession = 0, hidSystem = 1 };

// A source of input events.
struct EventSource {
    EventSourceState state = EventSourceState::privateState;

    bool operator==(const EventSource&) const = default;
};

}  // namespace vantoro::platform
