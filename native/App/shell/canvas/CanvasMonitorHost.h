#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "native/App/canvas/CaptureCanvasIntent.h"
#include "native/App/shell/base/ConnectionFacts.h"
#include "native/App/shell/session/SessionCaptureSource.h"

namespace vantoro::shell {

// What the served session's canvas monitor asks of the delegate that owns it:
// whether the session is connected, the session's capture, and the viewer's
// display messages and a capture restart, which the delegate carries out
// with its input and transport. Main thread only.
class CanvasMonitorHost : public virtual ConnectionFacts, public virtual SessionCaptureSource {
public:
    virtual ~CanvasMonitorHost() = default;

    // A source transition begins: the viewer is told the display is being prepared.
    virtual void beginDisplayPreparation() = 0;
    // The viewer is told the display is ready, its layout changed; a pending transition ends.
    virtual void finishDisplayTransition() = 0;
    // The capture starts again for `request`, with the canvas the gate released, if any.
    virtual void restartCaptureForCanvas(const nlohmann::json& request, std::optional<CaptureCanvasIntent> intent) = 0;
};

}  // namespace vantoro::shell
