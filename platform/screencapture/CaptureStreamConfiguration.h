#pragma once

#include <cstdint>

#include "platform/screencapture/CaptureTime.h"

namespace vantoro::platform {

// How a capture stream captures: the picture's size in pixels, the shortest
// time between two frames, how many frames may wait for the consumer, the
// pixel format ('420v': NV12 in video range), whether the pointer is drawn,
// and the system audio it records.
struct CaptureStreamConfiguration {
    static constexpr uint32_t nv12VideoRange = 0x34323076;  // '420v'

    int32_t width = 1920;
    int32_t height = 1080;
    CaptureTime minimumFrameInterval{1, 60};
    int32_t queueDepth = 3;
    uint32_t pixelFormat = nv12VideoRange;
    bool showsCursor = true;
    bool capturesAudio = true;
    int32_t sampleRate = 48'000;
    int32_t channelCount = 2;
    bool excludesCurrentProcessAudio = true;

    bool operator==(const CaptureStreamConfiguration&) const = default;
};

}  // namespace vantoro::platform
