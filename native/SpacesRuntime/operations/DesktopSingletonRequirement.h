#pragma once

#include <set>

#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The windows a single-window desktop arrangement is required for.
struct DesktopSingletonRequirement {
    std::set<Window> windows;

    bool operator==(const DesktopSingletonRequirement&) const = default;
};

}  // namespace vantoro
