#include "native/App/shell/CaptureStartTiming.h"

#include <cmath>

#include "native/App/shell/SessionCapture.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {

CaptureStartTiming::CaptureStartTiming() : mark_(platform::Clock::current().uptimeSeconds()) {}

void CaptureStartTiming::note(SessionCapture& capture, Point point) {
    const double now = platform::Clock::current().uptimeSeconds();
    capture.noteDiagnosticEvent(stage, std::llround((now - mark_) * 1000), 0, static_cast<int64_t>(point));
    mark_ = now;
}

}  // namespace vantoro::shell
