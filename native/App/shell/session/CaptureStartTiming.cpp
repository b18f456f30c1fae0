#include "native/App/shell/session/CaptureStartTiming.h"

#include <cmath>

#include "native/App/shell/session/SessionStartControl.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {

CaptureStartTiming::CaptureStartTiming() : mark_(platform::Clock::current().uptimeSeconds()) {}

// One reading of the clock for the row's time and the mark: read twice, a
// busy machine could let the row's time drift from the duration it ends.
void CaptureStartTiming::note(SessionStartControl& capture, Point point) {
    const uint64_t nanoseconds = platform::Clock::current().uptimeNanoseconds();
    const double now = static_cast<double>(nanoseconds) / 1e9;
    capture.noteDiagnosticEventAt(nanoseconds, stage, std::llround((now - mark_) * 1000), 0, static_cast<int64_t>(point));
    mark_ = now;
}

}  // namespace vantoro::shell
