#pragma once

#include <cstdint>

namespace vantoro {

// The user's Dock process: pid and process epoch.
struct VTDockIdentity {
    int32_t pid = 0;
    uint64_t epoch = 0;

    bool operator==(const VTDockIdentity&) const = default;
};

}  // namespace vantoro
