#pragma once

#include "platform/types/AXUIElement.h"

namespace vantoro {

// The add-desktop button that two identical reads of the Mission Control
// overview proved; the one thing carried from the preparation to the press.
struct NativeSpaceAddSelection {
    platform::AXUIElement button;
};

}  // namespace vantoro
