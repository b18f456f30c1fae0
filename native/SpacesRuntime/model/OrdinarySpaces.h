#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// How many ordinary desktops of `display` the list holds.
inline size_t ordinarySpacesOf(const std::vector<Space>& spaces, uint32_t display) {
    return static_cast<size_t>(std::count_if(
        spaces.begin(), spaces.end(), [display](const Space& space) { return space.display == display && space.ordinary; }));
}

// The first listed ordinary desktop with `id`; nullptr when none is listed.
inline const Space* ordinarySpace(const std::vector<Space>& spaces, uint64_t id) {
    const auto found =
        std::find_if(spaces.begin(), spaces.end(), [id](const Space& space) { return space.id == id && space.ordinary; });
    return found == spaces.end() ? nullptr : &*found;
}

}  // namespace vantoro
