#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/types/DisplayMode.h"

namespace vantoro::sim {

// A display configured for the lifetime of the process that configured it:
// the settings it had before, which it takes again once that process
// (pid and birth) is gone.
struct DisplayRevert {
    uint32_t display = 0;
    int32_t ownerPid = 0;
    uint64_t ownerBirth = 0;
    // The display it mirrored; 0 for none.
    uint32_t mirrorOf = 0;
    double x = 0;
    double y = 0;
    platform::DisplayMode mode;

    bool operator==(const DisplayRevert&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DisplayRevert, display, ownerPid, ownerBirth, mirrorOf, x, y, mode)

}  // namespace vantoro::sim
