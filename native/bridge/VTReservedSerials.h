#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// The process-wide register of the serial numbers desktop adapters have
// taken for their future virtual displays, so no two displays of this
// process and no online display of the same vendor share one.
class VTReservedSerials {
public:
    static constexpr uint32_t kBase = 0x565401;
    static constexpr uint32_t kCandidates = 32;

    // Reserves the first candidate (kBase + 0 to 31) that no online display of
    // the virtual display's vendor uses and no adapter holds; nothing when all
    // are taken (the adapter then plans kBase without holding it).
    static std::optional<uint32_t> reserve();
    // Gives back a serial that reserve() answered.
    static void release(uint32_t serial);
};

}  // namespace vantoro
