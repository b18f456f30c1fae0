#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types/EventType.h"

namespace vantoro::platform {

// A keyboard event the window server delivered to this application, as its
// key window's first responder receives it.
struct DeliveredKeyEvent {
    EventType type = EventType::keyDown;
    uint16_t keyCode = 0;
    uint64_t flags = 0;
    // UTF-16 units the key types; empty lets the key's own meaning stand.
    std::u16string text;

    bool operator==(const DeliveredKeyEvent&) const = default;

    // The keyboard events posted at the HID event tap while this process was
    // the frontmost application, oldest first, since the sequence number
    // `after`; moves `after` to the last one read. Empty when the machine
    // cannot be read.
    static std::vector<DeliveredKeyEvent> since(uint64_t& after);
};

}  // namespace vantoro::platform
