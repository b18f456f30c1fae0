#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/access/SessionFailureReason.h"

namespace vantoro::shell {

// What the session control asks of the capture controller and of the
// session's desktop and display messages, beyond the full stop that quitting
// needs too (CaptureStop). Main thread only.
class SessionCapture {
public:
    using StillValid = std::function<bool()>;

    virtual ~SessionCapture() = default;

    // Starts the picture for a session's display request; throws when it
    // cannot, with the owner's sentence as what().
    virtual QCoro::Task<void> startForSession(nlohmann::json display, StillValid stillValid) = 0;
    // Keeps the capture warm for a browser that may come back.
    virtual QCoro::Task<void> park(std::chrono::seconds seconds) = 0;
    // Runs a "window-cycle" or "workspace" input; throws with the owner's sentence.
    virtual QCoro::Task<void> desktopStep(nlohmann::json input, StillValid stillValid) = 0;
    // Tells the viewer the display's state, answering `request` when given.
    virtual void sendDisplayStatus(std::optional<std::string> request) = 0;

    // Held cleanup: a stop whose cleanup could not be proven.
    virtual bool holdsStopFailure() const = 0;
    // Whether a CapCut cleanup released earlier can still be reconciled.
    virtual bool canReconcileReleasedCapCutCleanup() = 0;
    // Retires a native fullscreen display left behind; throws while one stays held.
    virtual QCoro::Task<void> reconcileRetiredNativeDisplay() = 0;
    // Throws while a fresh connection could not be served (held cleanup,
    // unqualified display); `requestsVirtualDisplay` false asks for none.
    virtual void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay) = 0;
    virtual void retainSessionFailure(SessionFailureReason reason) = 0;

    // The viewer's feedback.
    virtual void keyframe() = 0;
    virtual void resetFrameRates() = 0;
    virtual void setViewerRefresh(int64_t fps) = 0;
    virtual void setViewerFrameRate(int64_t fps) = 0;
    virtual void setNetworkBitrate(int64_t bps) = 0;
    virtual void setLocalPath(bool local) = 0;
    virtual void noteViewerReport(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded) = 0;
    virtual void noteUserInteraction() = 0;
    virtual int64_t workspaceCount() const = 0;
};

}  // namespace vantoro::shell
