#pragma once

#include <cstdint>

namespace vantoro {

// The format of linear audio as the capture stream describes it.
struct AudioStreamDescription {
    static constexpr uint32_t linearPCM = 0x6C70636D;  // 'lpcm'
    static constexpr uint32_t floatFlag = 1u << 0;
    static constexpr uint32_t nonInterleavedFlag = 1u << 5;

    double sampleRate = 0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t channelsPerFrame = 0;

    bool operator==(const AudioStreamDescription&) const = default;
};

}  // namespace vantoro
