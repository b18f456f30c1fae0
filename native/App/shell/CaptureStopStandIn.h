#pragma once

#include "native/App/shell/CaptureStop.h"

namespace vantoro::shell {

// Stands in for the capture controller until capture exists: there is never
// a capture to stop or a private display to hold.
class CaptureStopStandIn final : public CaptureStop {
public:
    QCoro::Task<void> stopFully() override { co_return; }
    bool holdsPrivateDisplay() const override { return false; }
};

}  // namespace vantoro::shell
