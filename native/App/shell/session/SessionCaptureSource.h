#pragma once

#include "native/App/shell/session/SessionCapture.h"

namespace vantoro::shell {

// The served session's capture, as both the session control and the canvas
// monitor reach it. Main thread only.
class SessionCaptureSource {
public:
    virtual ~SessionCaptureSource() = default;

    virtual SessionCapture& sessionCapture() const = 0;
};

}  // namespace vantoro::shell
