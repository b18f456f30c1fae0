#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "native/App/capture/input/LocalInputWatch.h"
#include "native/App/capture/stop/CaptureCleanupEvidence.h"
#include "native/App/capture/stop/CaptureStopRequest.h"
#include "native/App/capture/stop/ResolverCleanupCount.h"

namespace vantoro {

class NativeSpacesSession;

// What one cleanup run carries from stage to stage; it lives only for the run.
struct CaptureCleanupRun {
    // The controller's generation after the run raised it; every validity
    // check of the run compares it with the live one.
    int64_t stopGeneration = 0;
    // The native-Spaces session, else the owned display's, read once.
    std::shared_ptr<NativeSpacesSession> cleanupSession;
    // Why the stream could not be proven stopped.
    std::exception_ptr streamStopFailure;
    // Why the Mac's own audio could not be proven restored; shared, because
    // checks handed to other components read it as it is when they run.
    std::shared_ptr<std::exception_ptr> audioRestoreFailure = std::make_shared<std::exception_ptr>();
    // The run's hold on the local input monitors: the start's, kept to watch
    // a CapCut exit, or a pair of its own; its end removes them.
    LocalInputWatch::Claim inputWatch;
    // What the run was asked to keep; the CapCut validity check reads it.
    CaptureStopRequest request;
    // CapCut's exit from full screen before the display changed is still to
    // be reckoned with, and the start's input monitors were kept to watch it.
    bool capCutExitApplies = false;
    bool monitorsRetained = false;
    // The exit may be observed again by a later stop: the exit step keeps
    // the monitors and the exit's epoch, deadline and binding.
    bool exitRetryKept = false;
    // Why CapCut could not leave its capture arrangement; weighed once the
    // display is back.
    std::exception_ptr capCutLeaveFailure;
    // What the run observes; the controller reads it as the latest run's
    // until the next run begins.
    std::shared_ptr<CaptureCleanupEvidence> evidence = std::make_shared<CaptureCleanupEvidence>();
    // The resolver's count of unavailable reads, for this run alone.
    ResolverCleanupCount resolverCount;
};

}  // namespace vantoro
