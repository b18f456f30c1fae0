#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/types/Rect.h"

namespace vantoro::sim {

// One element of an app's interface inside one of its windows (a text
// field, a button, a group), answered through accessibility as a named node.
struct InterfaceElement {
    // Unique within the app.
    std::string node;
    std::string role;
    std::string subrole;
    // The parent element's node; empty: the window's element (or the
    // application's when `window` is 0).
    std::string parent;
    uint32_t window = 0;
    platform::Rect frame;
    // Takes typed text, and its "AXValue" can be written.
    bool editable = false;
    // Its value is never read back (a password field).
    bool secure = false;
    std::string value;

    bool operator==(const InterfaceElement&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(InterfaceElement, node, role, subrole, parent, window, frame, editable, secure,
                                                value)

}  // namespace vantoro::sim
