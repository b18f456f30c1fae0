#pragma once

#include <cstdint>
#include <vector>

namespace vantoro::platform {

// The system audio of one audio sample: linear PCM described as the
// framework describes it, and the bytes of its buffers (one per channel
// when the format is not interleaved).
struct CaptureAudioBuffer {
    static constexpr uint32_t linearPCM = 0x6C70636D;  // 'lpcm'
    static constexpr uint32_t floatFlag = 1u << 0;
    static constexpr uint32_t nonInterleavedFlag = 1u << 5;

    double sampleRate = 0;
    uint32_t formatID = linearPCM;
    uint32_t formatFlags = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t channelsPerFrame = 0;
    int64_t frameCount = 0;
    std::vector<std::vector<uint8_t>> buffers;
};

}  // namespace vantoro::platform
