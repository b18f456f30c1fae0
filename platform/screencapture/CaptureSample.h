#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/types/PixelBuffer.h"
#include "platform/screencapture/CaptureAudioBuffer.h"
#include "platform/screencapture/CaptureTime.h"

namespace vantoro::platform {

// One sample buffer of a capture stream. A screen sample carries the
// frame-info attachments (a dictionary under the framework's keys, below)
// and, unless idle, its pixel buffer; an audio sample carries its audio.
struct CaptureSample {
    static constexpr const char* statusKey = "SCStreamFrameInfoStatus";
    static constexpr const char* contentRectKey = "SCStreamFrameInfoContentRect";
    static constexpr const char* contentScaleKey = "SCStreamFrameInfoContentScale";
    static constexpr const char* scaleFactorKey = "SCStreamFrameInfoScaleFactor";
    // Frame statuses: a new picture, and the same picture as before.
    static constexpr int64_t complete = 0;
    static constexpr int64_t idle = 1;

    bool valid = true;
    CaptureTime presentationTime;
    // The first dictionary of the sample's attachment array; nothing when it has none.
    std::optional<nlohmann::json> attachments;
    std::optional<PixelBuffer> imageBuffer;
    std::optional<CaptureAudioBuffer> audio;
};

}  // namespace vantoro::platform
