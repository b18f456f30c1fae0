#pragma once

#include <cstdint>

namespace vantoro::platform {

// How the application framework reads an input event: its event type (30 is
// magnify, 29 another gesture; mouse, key and scroll events keep their own
// numbers), and for a gesture its phase bits (0x1 began, 0x4 changed, 0x8
// ended, 0x10 cancelled) and magnification.
struct AppKitEvent {
    static constexpr uint32_t kMagnify = 30;
    static constexpr uint32_t kGesture = 29;

    uint32_t type = 0;
    uint64_t phase = 0;
    double magnification = 0;

    bool operator==(const AppKitEvent&) const = default;
};

}  // namespace vantoro::platform
