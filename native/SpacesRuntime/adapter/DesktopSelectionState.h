#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// What a desktop selection compares before and after: the Spaces in the
// window server's order, the display's current Space and the compatibility
// id of every Space.
struct DesktopSelectionState {
    std::vector<Space> spaces;
    uint64_t current = 0;
    std::map<uint64_t, int32_t> compatibility;

    bool operator==(const DesktopSelectionState&) const = default;
};

}  // namespace vantoro
