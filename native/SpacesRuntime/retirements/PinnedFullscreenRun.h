#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vantoro {

// One row of a pinned fullscreen review's built-in table: a recorded incident
// run, keyed by its directory name, with the owner of its private display and
// the SHA-256 of its three journal files. The reviews admit no other run.
struct PinnedFullscreenRun {
    using Table = std::map<std::string, PinnedFullscreenRun>;

    int32_t ownerPID = 0;
    uint32_t surface = 0;
    std::string surfaceUUID;
    std::map<std::string, std::string> pins;
};

}  // namespace vantoro
