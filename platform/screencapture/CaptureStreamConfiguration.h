#pragma once

#include <cstdint>

#include "platform/screencapture/CaptureTime.h"
#include "platform/types/Rect.h"

namespace vantoro::platform {

// How a capture stream captures: the picture's size in pixels, the shortest
// time between two frames, how many frames may wait for the consumer, the
// pixel format ('420v': NV12 in video range), whether the pointer is drawn,
// the part of the display it takes and where it draws it (zero rectangles:
// all of it, filling the picture), how it treats windows, and the system
// audio it records.
struct CaptureStreamConfiguration {
    static constexpr uint32_t nv12VideoRange = 0x34323076;  // '420v'
    // How finely the display is sampled.
    enum class CaptureResolution : int32_t { automatic = 0, best = 1, nominal = 2 };

    int32_t width = 1920;
    int32_t height = 1080;
    CaptureTime minimumFrameInterval{1, 60};
    int32_t queueDepth = 3;
    uint32_t pixelFormat = nv12VideoRange;
    bool showsCursor = true;
    Rect sourceRect;
    Rect destinationRect;
    bool includesChildWindows = true;
    CaptureResolution captureResolution = CaptureResolution::automatic;
    bool ignoresShadowsDisplay = false;
    bool ignoresGlobalClipDisplay = false;
    bool shouldBeOpaque = false;
    bool capturesAudio = true;
    int32_t sampleRate = 48'000;
    int32_t channelCount = 2;
    bool excludesCurrentProcessAudio = true;

    bool operator==(const CaptureStreamConfiguration&) const = default;
};

}  // namespace vantoro::platform
