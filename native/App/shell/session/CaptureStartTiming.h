#pragma once

#include <cstdint>

namespace vantoro::shell {

class SessionStartControl;

// The timing rows of a session's capture start: each point notes, as a row
// of the capture's numeric trail, the milliseconds since the point before
// it, so that a slow start shows where it waited. Main thread.
class CaptureStartTiming {
public:
    static constexpr int64_t stage = 2;

    enum class Point : int64_t {
        // The previous start has ended (the first mark is the task's beginning).
        previousStartEnded = 101,
        // The stop and the admission checks are done; the request is resolved next.
        admitted = 102,
        // The layout probe of a canvas intent has ended.
        canvasProbed = 103,
    };

    // The first mark is now.
    CaptureStartTiming();
    // Goes on from a mark taken earlier (system uptime).
    explicit CaptureStartTiming(double mark) : mark_(mark) {}

    void note(SessionStartControl& capture, Point point);
    double mark() const { return mark_; }

private:
    double mark_;
};

}  // namespace vantoro::shell
