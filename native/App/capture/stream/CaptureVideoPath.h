#pragma once

#include <cstdint>

#include <optional>

#include "native/App/capture/stream/LatestVideoFrame.h"
#include "native/App/diagnostics/DiagnosticFrame.h"
#include "native/App/media/BudgetCadence.h"
#include "native/App/media/ByteBudget.h"
#include "native/App/media/HighRateGuard.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/VideoFrameGate.h"

namespace vantoro {

// The state of the screen-sample path, touched only on the capture's video
// queue: the frame held for encoding, the frame rate in force and the
// per-frame pacing.
struct CaptureVideoPath {
    VideoFrameGate frameGate;
    LatestVideoFrame latestFrame;
    MediaTime latestSourcePTS;
    // The frame information of the sample `latestSourcePTS` belongs to.
    std::optional<DiagnosticFrame> latestSourceDiagnostic;
    int64_t frameRate = 60;
    HighRateGuard highRateGuard;
    ByteBudget byteBudget;
    BudgetCadence budgetCadence;
    int64_t cadenceRefresh = 60;
};

}  // namespace vantoro
