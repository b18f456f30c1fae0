#pragma once

#include <cstdint>

namespace vantoro::platform {

// One input event as an event monitor sees it: its application-framework
// event type number (1 left mouse down, 2 left mouse up, 10 key down, ...;
// bit `type` of an event mask selects it) and the pid of the application it
// was addressed to, the user-data field of its underlying system event
// (0 unless the poster stamped one), and for a key event its virtual key code
// and the modifier flags held with it (0 for other events).
struct InputEvent {
    int32_t type = 0;
    int32_t pid = 0;
    int64_t userData = 0;
    uint16_t keyCode = 0;
    uint64_t modifierFlags = 0;

    // The bit of an event mask that selects this event's type.
    uint64_t maskBit() const { return type >= 0 && type < 64 ? uint64_t{1} << type : 0; }
};

}  // namespace vantoro::platform
