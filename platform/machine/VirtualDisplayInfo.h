#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// What makes a display a private virtual display: the process that created it
// (the window server drops the display when that process is gone) and what its
// descriptor and its last applied settings said.
struct VirtualDisplayInfo {
    int32_t ownerPid = 0;
    uint64_t ownerBirth = 0;
    uint32_t maxPixelsWide = 0;
    uint32_t maxPixelsHigh = 0;
    bool hiDPI = false;
    // Of the first mode of the last accepted settings; 0 before any.
    double refreshRate = 0;

    bool operator==(const VirtualDisplayInfo&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VirtualDisplayInfo, ownerPid, ownerBirth, maxPixelsWide, maxPixelsHigh,
                                                hiDPI, refreshRate)

}  // namespace vantoro::sim
