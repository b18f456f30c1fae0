#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// One input event the machine delivered to an application, as the event
// monitors of every process see it: its application-framework event type
// number (1 left mouse down, 10 key down, ...) and the pid it was addressed
// to, and the user-data field (42) of its system event, which a poster may
// stamp to mark the event as its own; a key event also carries its virtual
// key code and modifier flags. `sequence` orders the events of one machine
// and is never reused.
struct PostedInputEvent {
    uint64_t sequence = 0;
    int32_t type = 0;
    int32_t pid = 0;
    int64_t userData = 0;
    uint16_t keyCode = 0;
    uint64_t modifierFlags = 0;

    bool operator==(const PostedInputEvent&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PostedInputEvent, sequence, type, pid, userData, keyCode, modifierFlags)

}  // namespace vantoro::sim
