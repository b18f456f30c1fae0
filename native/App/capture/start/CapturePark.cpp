#include "native/App/capture/start/CapturePark.h"

#include "platform/mac/EventMonitors.h"

namespace vantoro {

CapturePark::~CapturePark() {
    if (timer_) timer_->cancel();
    if (monitor_) platform::EventMonitors::remove(*monitor_);
}

}  // namespace vantoro
