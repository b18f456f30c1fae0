#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/App/capture/stop/CaptureStopRequest.h"
#include "platform/tasks/TaskCompletion.h"

namespace vantoro {

// The capture's one serialiser of stops. At most one cleanup runs (the
// flight); a stop asked for meanwhile is merged into what the flight wants
// and waits for that same flight, which runs the cleanup again when the
// merged request keeps less than the run it served. A failed cleanup stays
// held until a later one succeeds, and while it is held (or a cleanup runs
// that tears the display down) no capture may start.
//
// Main thread only. The flight refers to the coordinator, so the coordinator
// must outlive every flight it starts.
class CaptureStopCoordinator {
public:
    using Cleanup = std::function<QCoro::Task<void>(CaptureStopRequest)>;

    // Who asks for the stop. Only an external stop (a browser stop, a session
    // failure, quitting) outdates the start tokens taken before it; the stop a
    // start makes of the previous capture, and the coordinator's own
    // follow-ups, leave them valid.
    enum class Origin { external, startTransition, followUp };

    // Returns once the flight that serves `request` has ended; never throws.
    // The outcome is read from failure() afterwards.
    QCoro::Task<void> request(CaptureStopRequest request, Origin origin, Cleanup cleanup);

    // The revision a capture start keeps to prove no external stop overtook
    // it; nothing while a failure is held or while a flight runs that does
    // not keep both the private display and its session.
    std::optional<uint64_t> startToken() const;
    // No flight, no held failure, and no external stop since `token` was taken.
    bool permitsStart(uint64_t token) const;

    bool inFlight() const { return flight_.has_value(); }
    const CaptureStopRequest& desired() const { return desired_; }
    const std::optional<CaptureStopRequest>& unresolved() const { return unresolved_; }
    uint64_t externalStopRevision() const { return externalStopRevision_; }
    // The error of the last failed cleanup; empty once a later one succeeded.
    std::exception_ptr failure() const { return failure_; }

private:
    QCoro::Task<void> fly(Cleanup cleanup, platform::TaskCompletion end);

    std::optional<platform::TaskCompletion> flight_;
    CaptureStopRequest desired_ = CaptureStopRequest::keepingAll();
    std::optional<CaptureStopRequest> unresolved_;
    uint64_t externalStopRevision_ = 0;
    std::exception_ptr failure_;
};

}  // namespace vantoro
