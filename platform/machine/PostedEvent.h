#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// One event that reached the HID event tap, as the machine's log keeps it:
// every field a reader of the posted input may care about, 0 or empty where
// the event has none.
struct PostedEvent {
    uint64_t sequence = 0;
    uint32_t type = 0;
    double x = 0;
    double y = 0;
    uint64_t flags = 0;
    int64_t clickState = 0;
    uint32_t button = 0;
    uint32_t keyCode = 0;
    // UTF-8.
    std::string text;
    int32_t wheel1 = 0;
    int32_t wheel2 = 0;
    int64_t scrollPhase = 0;
    int64_t momentumPhase = 0;
    // For a gesture: the application framework's reading of it (type 30 is a
    // magnify event; its phase bits and magnification).
    uint32_t appKitType = 0;
    uint64_t magnifyPhase = 0;
    double magnification = 0;
    int64_t userData = 0;
    // A keyboard event: the app in front that it went to (0: none).
    int32_t pid = 0;

    bool operator==(const PostedEvent&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PostedEvent, sequence, type, x, y, flags, clickState, button, keyCode, text,
                                                wheel1, wheel2, scrollPhase, momentumPhase, appKitType, magnifyPhase,
                                                magnification, userData, pid)

}  // namespace vantoro::sim
