#pragma once

#include <cstdint>
#include <optional>

#include "native/App/media/FeedbackRate.h"
#include "native/App/media/NetworkRateControl.h"

namespace vantoro {

// The capture's frame-rate and bitrate feedback state that lives on the
// main thread: the viewer's and the network's caps and what they were
// computed from.
struct CaptureRateState {
    struct Produced {
        int64_t bytes = 0;
        double at = 0;  // seconds of uptime
    };

    int64_t viewerFrameRate = 120;
    std::optional<int64_t> networkFrameBitrate;
    int64_t displayFrameRate = 60;
    NetworkRateControl networkControl;
    std::optional<Produced> lastProduced;
    FeedbackRate feedbackRate;
    int64_t lastEstimate = 0;
    std::optional<int64_t> highRateCap;
    double highRateCappedAt = 0;
    int64_t budgetCap = 120;
    std::optional<int64_t> viewerRefresh;
};

}  // namespace vantoro
