#pragma once

#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/input/InputController.h"
#include "native/App/shell/base/DelegateState.h"
#include "native/App/shell/session/CaptureDiagnostics.h"
#include "native/App/shell/session/SessionCapture.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/transport/Transport.h"

namespace vantoro::shell {

// The served session's parts that the helper's events and the viewer's
// input act on. The delegate owns each of them and outlives the flows.
struct SessionParts {
    DelegateState& state;
    SessionLifecycle& session;
    input::InputController& input;
    Transport& transport;
    SessionCapture& capture;
    CaptureDiagnostics& diagnostics;
    // The viewer's display requests of the current capture.
    CaptureViewportRequests& viewport;
};

}  // namespace vantoro::shell
