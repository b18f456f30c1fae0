#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/types/EventType.h"
#include "platform/types/MouseButton.h"
#include "platform/types/Point.h"

namespace vantoro::platform {

// One input event made by a process to be posted as if it came from the
// keyboard, the mouse or the trackpad. It is a value: setting a field changes
// only this copy.
struct SyntheticEvent {
    EventType type = EventType::null;
    // Global display points, origin at the top left of the main display.
    Point location;
    uint64_t flags = 0;
    // Nanoseconds of system uptime.
    uint64_t timestamp = 0;
    MouseButton button = MouseButton::left;
    // Keyboard events: the virtual key code and the text the key types
    // (UTF-16 units; empty lets the key's own meaning stand).
    uint16_t keyCode = 0;
    std::u16string text;
    // Scroll-wheel events, in pixels: wheel 1 is vertical, wheel 2 horizontal.
    int32_t wheel1 = 0;
    int32_t wheel2 = 0;
    // Integer fields set by number (EventField); a field never set reads 0.
    std::map<uint32_t, int64_t> fields;
    // The gesture record the event was re-created with from data; empty for
    // every other event.
    std::vector<uint8_t> gesture;

    bool operator==(const SyntheticEvent&) const = default;

    int64_t integerField(uint32_t field) const {
        const auto found = fields.find(field);
        return found == fields.end() ? 0 : found->second;
    }
    void setIntegerField(uint32_t field, int64_t value) { fields[field] = value; }
};

}  // namespace vantoro::platform
